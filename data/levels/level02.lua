-- A level of the game: its scenery, shots and the blocks of its world.
filename = "level02.lua"
theme = "meadow"
physicsToWorld = 20
worldGravity = 20
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -4, right = 64 }
shots = { "red", "blue", "red" }
world = {
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 33, y = 7, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 39, y = 7, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_BAR_LONG", x = 36, y = 5.5, angle = 0 },
    glass1 = { name = "glass1", definition = "GLASS_SQUARE", x = 47, y = 7, angle = 0 },
    glass2 = { name = "glass2", definition = "GLASS_SQUARE", x = 53, y = 7, angle = 0 },
    glass3 = { name = "glass3", definition = "GLASS_BAR_LONG", x = 50, y = 5.5, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_SMALL", x = 36, y = 7.1, angle = 0 },
    target2 = { name = "target2", definition = "TARGET_SMALL", x = 50, y = 7.1, angle = 0 },
    glass4 = { name = "glass4", definition = "GLASS_SQUARE", x = 50, y = 4, angle = 0 },
    target3 = { name = "target3", definition = "TARGET_SMALL", x = 50, y = 2.1, angle = 0 },
}
