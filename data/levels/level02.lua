-- A level of the game: its scenery, shots and the blocks of its world.
filename = "level02.lua"
theme = "meadow"
physicsToWorld = 20
worldGravity = 20
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -2, right = 49, top = -2 }
shots = { "red", "blue", "red" }
world = {
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 23, y = 6.86, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 29, y = 6.86, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_BAR_LONG", x = 26, y = 5.23, angle = 0 },
    glass1 = { name = "glass1", definition = "GLASS_SQUARE", x = 37, y = 6.87, angle = 0 },
    glass2 = { name = "glass2", definition = "GLASS_SQUARE", x = 43, y = 6.87, angle = 0 },
    glass3 = { name = "glass3", definition = "GLASS_BAR_LONG", x = 40, y = 5.23, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_SMALL", x = 26, y = 7.05, angle = 0 },
    target2 = { name = "target2", definition = "TARGET_SMALL", x = 40, y = 7.05, angle = 0 },
    glass4 = { name = "glass4", definition = "GLASS_SQUARE", x = 40, y = 3.6, angle = 0 },
    target3 = { name = "target3", definition = "TARGET_SMALL", x = 40, y = 1.66, angle = 0 },
}
