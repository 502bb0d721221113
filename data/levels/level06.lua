-- A level of the game: its scenery, shots and the blocks of its world.
filename = "level06.lua"
theme = "lake"
physicsToWorld = 20
worldGravity = 20
waterLevel = -7.5
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -2, right = 55, top = -4 }
shots = { "red", "blue", "heavy", "red", "red" }
world = {
    pillar1 = { name = "pillar1", definition = "PILLAR", x = 26, y = 7, angle = 0 },
    pillar2 = { name = "pillar2", definition = "PILLAR", x = 34, y = 7, angle = 0 },
    platform1 = { name = "platform1", definition = "PLATFORM", x = 26, y = 5.5, angle = 0 },
    platform2 = { name = "platform2", definition = "PLATFORM", x = 34, y = 5.5, angle = 0 },
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 23, y = 3.86, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 26, y = 3.86, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_SQUARE", x = 28.85, y = 3.86, angle = 0 },
    wood4 = { name = "wood4", definition = "WOOD_SQUARE", x = 31.15, y = 3.86, angle = 0 },
    wood5 = { name = "wood5", definition = "WOOD_SQUARE", x = 34, y = 3.86, angle = 0 },
    wood6 = { name = "wood6", definition = "WOOD_SQUARE", x = 37, y = 3.86, angle = 0 },
    wood7 = { name = "wood7", definition = "WOOD_BAR_LONG", x = 25.93, y = 2.22, angle = 0 },
    wood8 = { name = "wood8", definition = "WOOD_BAR_LONG", x = 34.08, y = 2.22, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_SMALL", x = 26, y = 0.79, angle = 0 },
    target2 = { name = "target2", definition = "TARGET_SMALL", x = 34, y = 0.78, angle = 0 },
    glass1 = { name = "glass1", definition = "GLASS_SQUARE", x = 43, y = 6.87, angle = 0 },
    glass2 = { name = "glass2", definition = "GLASS_SQUARE", x = 49, y = 6.87, angle = 0 },
    glass3 = { name = "glass3", definition = "GLASS_BAR_LONG", x = 46, y = 5.23, angle = 0 },
    target3 = { name = "target3", definition = "TARGET_SMALL", x = 46, y = 7.05, angle = 0 },
    glass4 = { name = "glass4", definition = "GLASS_SQUARE", x = 43, y = 3.6, angle = 0 },
    glass5 = { name = "glass5", definition = "GLASS_SQUARE", x = 49, y = 3.59, angle = 0 },
    glass6 = { name = "glass6", definition = "GLASS_BAR_LONG", x = 46, y = 1.96, angle = 0 },
    target4 = { name = "target4", definition = "TARGET_SMALL", x = 46, y = 3.78, angle = 0 },
    glass7 = { name = "glass7", definition = "GLASS_SQUARE", x = 42.97, y = 0.32, angle = 0 },
    glass8 = { name = "glass8", definition = "GLASS_SQUARE", x = 48.96, y = 0.31, angle = 0 },
    glass9 = { name = "glass9", definition = "GLASS_BAR_LONG", x = 45.95, y = -1.33, angle = 0 },
    target5 = { name = "target5", definition = "TARGET_SMALL", x = 45.97, y = 0.51, angle = 0 },
}
