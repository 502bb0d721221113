-- A level of the game: its scenery, shots and the blocks of its world.
-- The first one: a single target on the roof of a wooden hut, in the way of
-- a flat shot.
filename = "level01.lua"
theme = "meadow"
physicsToWorld = 20
worldGravity = 20
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -2, right = 35, top = -2 }
shots = { "red", "red", "red" }
world = {
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 23, y = 6.86, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 29, y = 6.86, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_BAR_LONG", x = 26, y = 5.22, angle = 0 },
    glass1 = { name = "glass1", definition = "GLASS_SQUARE", x = 26, y = 6.86, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_LARGE", x = 26, y = 3.39, angle = 0 },
}
