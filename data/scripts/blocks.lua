-- Materials, block definitions, damage factors and themes of the game.
-- Sizes are in metres (20 world pixels each); sprites carry the damage state
-- as a suffix _1 (whole) to _3 (about to break).

-- How hard each kind of shot hits each material: damage taken, and the share
-- of its speed a shot keeps after breaking through.
damageFactors = {
    shot = {
        damageMultiplier = { wood = 1.0, stone = 0.5, glass = 2.0, target = 1.5 },
        velocityMultiplier = { wood = 0.7, stone = 0.4, glass = 0.9, target = 0.8 },
    },
    heavy = {
        damageMultiplier = { wood = 1.2, stone = 1.6, glass = 1.5, target = 1.5 },
        velocityMultiplier = { wood = 0.9, stone = 0.7, glass = 1.0, target = 0.9 },
    },
    small = {
        damageMultiplier = { wood = 0.8, stone = 0.3, glass = 2.5, target = 1.5 },
        velocityMultiplier = { wood = 0.5, stone = 0.3, glass = 0.9, target = 0.7 },
    },
}

-- Physical and game properties of each material. strength is per square
-- metre of block; defence is the least hit that hurts at all.
materials = {
    wood = {
        density = 0.8, friction = 0.7, restitution = 0.15,
        strength = 7, defence = 0.6, breakScore = 500,
        hitSound = "hit_wood", breakSound = "break_wood", particles = "woodChips",
    },
    stone = {
        density = 2.0, friction = 0.9, restitution = 0.05,
        strength = 14, defence = 1.5, breakScore = 1000,
        hitSound = "hit_stone", breakSound = "break_stone", particles = "stoneChips",
    },
    glass = {
        density = 0.6, friction = 0.4, restitution = 0.1,
        strength = 2.5, defence = 0.3, breakScore = 300,
        hitSound = "hit_glass", breakSound = "break_glass", particles = "glassShards",
    },
    target = {
        density = 0.9, friction = 0.6, restitution = 0.3,
        strength = 3, defence = 0.4, breakScore = 5000,
        hitSound = "target_pop", breakSound = "target_pop", particles = "targetStars",
    },
}

-- What a level's world entry names under "definition".
definitions = {
    WOOD_SQUARE = { shape = "box", width = 2, height = 2, material = "wood", sprite = "WOOD_SQUARE" },
    WOOD_BAR_LONG = { shape = "box", width = 8, height = 1, material = "wood", sprite = "WOOD_BAR_LONG" },
    WOOD_BAR_SHORT = { shape = "box", width = 4, height = 1, material = "wood", sprite = "WOOD_BAR_SHORT" },
    STONE_SQUARE = { shape = "box", width = 2, height = 2, material = "stone", sprite = "STONE_SQUARE" },
    STONE_BAR_LONG = { shape = "box", width = 8, height = 1, material = "stone", sprite = "STONE_BAR_LONG" },
    STONE_BAR_SHORT = { shape = "box", width = 4, height = 1, material = "stone", sprite = "STONE_BAR_SHORT" },
    GLASS_SQUARE = { shape = "box", width = 2, height = 2, material = "glass", sprite = "GLASS_SQUARE" },
    GLASS_BAR_LONG = { shape = "box", width = 8, height = 1, material = "glass", sprite = "GLASS_BAR_LONG" },
    GLASS_BAR_SHORT = { shape = "box", width = 4, height = 1, material = "glass", sprite = "GLASS_BAR_SHORT" },
    TARGET_SMALL = { shape = "circle", radius = 0.9, material = "target", sprite = "TARGET_SMALL", target = true },
    TARGET_LARGE = { shape = "circle", radius = 1.3, material = "target", sprite = "TARGET_LARGE", target = true },
    -- Static stone pillars and ledges that nothing breaks.
    PLATFORM = { shape = "box", width = 8, height = 1, material = "stone", sprite = "STONE_BAR_LONG", static = true },
    PILLAR = { shape = "box", width = 2, height = 2, material = "stone", sprite = "STONE_SQUARE", static = true },
}

-- The shots: radius in metres, density, and the damage-factor set they use.
shots = {
    red = { sprite = "SHOT_RED", hitSprite = "SHOT_RED_HIT", radius = 0.8, density = 3.0, factors = "shot" },
    blue = { sprite = "SHOT_BLUE", hitSprite = "SHOT_BLUE_HIT", radius = 0.55, density = 3.0, factors = "small", splits = true },
    heavy = { sprite = "SHOT_HEAVY", hitSprite = "SHOT_HEAVY_HIT", radius = 1.0, density = 6.0, factors = "heavy" },
}

-- Scenery behind and in front of the levels. Background strips hang from
-- world y = 0; the ground strip ends where the ground fill begins (160 world
-- pixels, the top of the ground in every level).
themes = {
    meadow = {
        color = { r = 120, g = 184, b = 236 },
        groundColor = { r = 110, g = 78, b = 46 },
        bgLayers = {
            { "hillsFar", "HILLS_FAR", 0.3, 1, true },
            { "hillsNear", "HILLS_NEAR", 0.6, 1.25, true },
        },
        fgLayers = {
            { "ground", "GROUND", 1, 2.5 },
        },
    },
    dusk = {
        color = { r = 236, g = 160, b = 110 },
        groundColor = { r = 84, g = 60, b = 40 },
        bgLayers = {
            { "hillsFar", "HILLS_FAR", 0.25, 1, true },
            { "hillsNear", "HILLS_NEAR", 0.5, 1.25, true },
        },
        fgLayers = {
            { "ground", "GROUND", 1, 2.5 },
        },
    },
    lake = {
        color = { r = 130, g = 196, b = 240 },
        groundColor = { r = 90, g = 70, b = 50 },
        bgLayers = {
            { "hillsFar", "HILLS_FAR", 0.3, 1, true },
        },
        fgLayers = {
            { "ground", "GROUND", 1, 2.5 },
            { "water", "WATER", 1, 1, water = true },
        },
    },
}
