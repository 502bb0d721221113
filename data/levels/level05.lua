-- A level of the game: its scenery, shots and the blocks of its world.
filename = "level05.lua"
theme = "dusk"
physicsToWorld = 20
worldGravity = 20
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -2, right = 47, top = -4 }
shots = { "heavy", "blue", "red", "red" }
world = {
    stone1 = { name = "stone1", definition = "STONE_SQUARE", x = 23, y = 6.86, angle = 0 },
    stone2 = { name = "stone2", definition = "STONE_SQUARE", x = 28.84, y = 6.86, angle = 0 },
    stone3 = { name = "stone3", definition = "STONE_BAR_LONG", x = 25.85, y = 5.23, angle = 0 },
    glass1 = { name = "glass1", definition = "GLASS_SQUARE", x = 23, y = 3.6, angle = 0 },
    glass2 = { name = "glass2", definition = "GLASS_SQUARE", x = 29, y = 3.6, angle = 0 },
    glass3 = { name = "glass3", definition = "GLASS_BAR_LONG", x = 26, y = 1.96, angle = 0 },
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 35.16, y = 6.86, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 41, y = 6.86, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_BAR_LONG", x = 38.16, y = 5.24, angle = 0 },
    stone4 = { name = "stone4", definition = "STONE_SQUARE", x = 35, y = 3.61, angle = 0 },
    stone5 = { name = "stone5", definition = "STONE_SQUARE", x = 41, y = 3.61, angle = 0 },
    stone6 = { name = "stone6", definition = "STONE_BAR_LONG", x = 38, y = 1.97, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_SMALL", x = 26, y = 7.05, angle = 0 },
    target2 = { name = "target2", definition = "TARGET_SMALL", x = 26, y = 3.78, angle = 0 },
    target3 = { name = "target3", definition = "TARGET_SMALL", x = 26, y = 0.52, angle = 0 },
    target4 = { name = "target4", definition = "TARGET_SMALL", x = 38, y = 3.79, angle = 0 },
    target5 = { name = "target5", definition = "TARGET_SMALL", x = 38, y = 0.52, angle = 0 },
    wood4 = { name = "wood4", definition = "WOOD_BAR_SHORT", x = 32, y = 7.35, angle = 0 },
    wood5 = { name = "wood5", definition = "WOOD_BAR_SHORT", x = 32, y = 6.21, angle = 0 },
    target6 = { name = "target6", definition = "TARGET_SMALL", x = 32, y = 4.77, angle = 0 },
}
