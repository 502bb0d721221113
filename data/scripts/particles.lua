-- Particle systems of the game, by name. Positions and speeds are in pixels
-- (per second); angles of emitters in degrees.
particles = {
    woodChips = {
        sprites = { "PARTICLE_WOOD" },
        emitter_circle = { minVel = 60, maxVel = 180, minAngleEmitter = 180, maxAngleEmitter = 360 },
        minAngleVel = -8, maxAngleVel = 8,
        minScaleBegin = 1.6, maxScaleBegin = 2.4, minScaleEnd = 1.0, maxScaleEnd = 1.4,
        lifeTime = 0.9, gravityY = 420,
    },
    stoneChips = {
        sprites = { "PARTICLE_STONE" },
        emitter_circle = { minVel = 40, maxVel = 140, minAngleEmitter = 180, maxAngleEmitter = 360 },
        minAngleVel = -4, maxAngleVel = 4,
        minScaleBegin = 1.0, maxScaleBegin = 1.8, minScaleEnd = 0.6, maxScaleEnd = 1.0,
        lifeTime = 0.8, gravityY = 520,
    },
    glassShards = {
        sprites = { "PARTICLE_GLASS", "PARTICLE_SPARK" },
        emitter_circle = { minVel = 80, maxVel = 220 },
        minAngleVel = -12, maxAngleVel = 12,
        minScaleBegin = 0.8, maxScaleBegin = 1.4, minScaleEnd = 0.2, maxScaleEnd = 0.5,
        lifeTime = 0.7, gravityY = 480,
    },
    targetStars = {
        sprites = { "PARTICLE_STAR" },
        emitter_circle = { minVel = 50, maxVel = 120 },
        minAngleVel = -3, maxAngleVel = 3,
        minScaleBegin = 1.2, maxScaleBegin = 1.6, minScaleEnd = 0.5, maxScaleEnd = 0.7,
        lifeTime = 1.0, gravityY = -40,
    },
    impactSmoke = {
        sprites = { "PARTICLE_SMOKE" },
        emitter_box = { minVelX = -20, maxVelX = 20, minVelY = -40, maxVelY = -10 },
        minAngleVel = -1, maxAngleVel = 1,
        minScaleBegin = 0.4, maxScaleBegin = 0.7, minScaleEnd = 1.2, maxScaleEnd = 1.8,
        lifeTime = 0.8, gravityY = -20,
    },
    sparks = {
        sprites = { "PARTICLE_SPARK" },
        emitter_circle = { minVel = 60, maxVel = 160 },
        minScaleBegin = 1.0, maxScaleBegin = 1.5, minScaleEnd = 0.2, maxScaleEnd = 0.4,
        lifeTime = 0.4, gravityY = 300,
    },
    -- Spawned by the host when something enters or leaves the water.
    waterSplash = {
        sprites = { "PARTICLE_SPLASH" },
        emitter_box = { minVelX = -90, maxVelX = 90, minVelY = -260, maxVelY = -120 },
        minScaleBegin = 1.2, maxScaleBegin = 2.0, minScaleEnd = 0.4, maxScaleEnd = 0.8,
        lifeTime = 0.9, gravityY = 600,
    },
    waterSplashUp = {
        sprites = { "PARTICLE_SPLASH" },
        emitter_box = { minVelX = -50, maxVelX = 50, minVelY = -160, maxVelY = -60 },
        minScaleBegin = 0.8, maxScaleBegin = 1.4, minScaleEnd = 0.3, maxScaleEnd = 0.6,
        lifeTime = 0.7, gravityY = 600,
    },
    -- Menu decoration: stars drifting up the title screen.
    menuStars = {
        sprites = { "PARTICLE_STAR" },
        emitter_box = { minVelX = -10, maxVelX = 10, minVelY = -60, maxVelY = -30 },
        minAngleVel = -1, maxAngleVel = 1,
        minScaleBegin = 0.5, maxScaleBegin = 1.0, minScaleEnd = 0.0, maxScaleEnd = 0.3,
        lifeTime = 4.0,
    },
}
