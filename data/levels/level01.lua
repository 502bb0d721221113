-- A level of the game: its scenery, shots and the blocks of its world.
-- The first one: a single target on the roof of a wooden hut, in the way of
-- a flat shot.
filename = "level01.lua"
theme = "meadow"
physicsToWorld = 20
worldGravity = 20
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -4, right = 64 }
shots = { "red", "red", "red" }
world = {
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 37, y = 7, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 43, y = 7, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_BAR_LONG", x = 40, y = 5.5, angle = 0 },
    glass1 = { name = "glass1", definition = "GLASS_SQUARE", x = 40, y = 7, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_LARGE", x = 40, y = 3.7, angle = 0 },
}
