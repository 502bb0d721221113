-- A level of the game: its scenery, shots and the blocks of its world.
filename = "level03.lua"
theme = "dusk"
physicsToWorld = 20
worldGravity = 20
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -2, right = 45, top = -4 }
shots = { "red", "heavy", "blue", "red" }
world = {
    stone1 = { name = "stone1", definition = "STONE_SQUARE", x = 23, y = 6.87, angle = 0 },
    stone2 = { name = "stone2", definition = "STONE_SQUARE", x = 29, y = 6.87, angle = 0 },
    stone3 = { name = "stone3", definition = "STONE_BAR_LONG", x = 26, y = 5.23, angle = 0 },
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 23, y = 3.59, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 29, y = 3.59, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_BAR_LONG", x = 26, y = 1.95, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_SMALL", x = 26, y = 7.05, angle = 0 },
    target2 = { name = "target2", definition = "TARGET_SMALL", x = 26, y = 3.78, angle = 0 },
    target3 = { name = "target3", definition = "TARGET_SMALL", x = 26, y = 0.51, angle = 0 },
    glass1 = { name = "glass1", definition = "GLASS_BAR_SHORT", x = 38, y = 7.37, angle = 0 },
    glass2 = { name = "glass2", definition = "GLASS_SQUARE", x = 38, y = 5.74, angle = 0 },
    target4 = { name = "target4", definition = "TARGET_SMALL", x = 38, y = 3.8, angle = 0 },
}
