-- A level of the game: its scenery, shots and the blocks of its world.
filename = "level04.lua"
theme = "lake"
physicsToWorld = 20
worldGravity = 20
waterLevel = -6.5
groundLevel = 8
launcher = { x = 6, y = 8 }
view = { left = -2, right = 49, top = -4 }
shots = { "red", "red", "blue", "heavy" }
world = {
    pillar1 = { name = "pillar1", definition = "PILLAR", x = 23, y = 7, angle = 0 },
    pillar2 = { name = "pillar2", definition = "PILLAR", x = 23, y = 5, angle = 0 },
    pillar3 = { name = "pillar3", definition = "PILLAR", x = 29, y = 7, angle = 0 },
    pillar4 = { name = "pillar4", definition = "PILLAR", x = 29, y = 5, angle = 0 },
    platform1 = { name = "platform1", definition = "PLATFORM", x = 26, y = 3.5, angle = 0 },
    wood1 = { name = "wood1", definition = "WOOD_SQUARE", x = 23, y = 1.86, angle = 0 },
    wood2 = { name = "wood2", definition = "WOOD_SQUARE", x = 29, y = 1.86, angle = 0 },
    wood3 = { name = "wood3", definition = "WOOD_BAR_LONG", x = 26, y = 0.23, angle = 0 },
    target1 = { name = "target1", definition = "TARGET_SMALL", x = 26, y = 2.05, angle = 0 },
    target2 = { name = "target2", definition = "TARGET_SMALL", x = 26, y = -1.21, angle = 0 },
    pillar5 = { name = "pillar5", definition = "PILLAR", x = 37, y = 7, angle = 0 },
    pillar6 = { name = "pillar6", definition = "PILLAR", x = 37, y = 5, angle = 0 },
    pillar7 = { name = "pillar7", definition = "PILLAR", x = 43, y = 7, angle = 0 },
    pillar8 = { name = "pillar8", definition = "PILLAR", x = 43, y = 5, angle = 0 },
    platform2 = { name = "platform2", definition = "PLATFORM", x = 40, y = 3.5, angle = 0 },
    wood4 = { name = "wood4", definition = "WOOD_SQUARE", x = 37, y = 1.86, angle = 0 },
    wood5 = { name = "wood5", definition = "WOOD_SQUARE", x = 43, y = 1.86, angle = 0 },
    wood6 = { name = "wood6", definition = "WOOD_BAR_LONG", x = 40, y = 0.23, angle = 0 },
    target3 = { name = "target3", definition = "TARGET_SMALL", x = 40, y = 2.05, angle = 0 },
    target4 = { name = "target4", definition = "TARGET_SMALL", x = 40, y = -1.21, angle = 0 },
}
