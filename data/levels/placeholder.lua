filename = "placeholder.lua"
theme = "meadow"
physicsToWorld = 20
worldGravity = -10
world = {
    ground = {
        name = "ground",
        definition = "GROUND",
        x = 0,
        y = 0,
        angle = 0,
    },
    block1 = {
        name = "block1",
        definition = "WOOD_SQUARE",
        x = 30,
        y = 1,
        angle = 0,
    },
    target1 = {
        name = "target1",
        definition = "TARGET_SMALL",
        x = 30,
        y = 3,
        angle = 0,
    },
}
