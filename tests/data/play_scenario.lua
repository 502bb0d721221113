-- Plays the game script on the stand-in host as a player would: title,
-- level selection, aiming and launching, targets breaking, every level won
-- in turn, one level lost, pause and the exit callbacks.
local host, calls = ...

local function last(name, pred)
    for i = #calls, 1, -1 do
        local c = calls[i]
        if c.name == name and (not pred or pred(c.args)) then return c.args end
    end
end
local function count(name, pred)
    local n = 0
    for _, c in ipairs(calls) do
        if c.name == name and (not pred or pred(c.args)) then n = n + 1 end
    end
    return n
end
local function frames(n)
    for _ = 1, n or 1 do
        host.update(1 / 60, 1 / 60)
        host.keyPressed = {}
    end
end
local function key(name)
    host.keyPressed[name] = true
    frames(1)
end
local function click(x, y)
    host.cursor.x, host.cursor.y = x, y
    host.keyHold.LBUTTON = true
    frames(1)
    host.keyHold.LBUTTON = false
    frames(1)
end
local function toScreen(mx, my)
    local s = last("setWorldScale")[1]
    local l, t = unpack(last("setTopLeft"))
    return (mx * 20 - l) * s, (my * 20 - t) * s
end
local function targets()
    local names = {}
    for name, m in pairs(host.objects.world) do
        local def = host.blockTable.definitions[m.definitionName or ""]
        if m.materialName == "target" then names[#names + 1] = name end
        local _ = def
    end
    table.sort(names)
    return names
end
local function launch(dx, dy)
    local px, py = toScreen(host.rubberBandPos.x, host.rubberBandPos.y)
    host.cursor.x, host.cursor.y = px, py
    host.keyHold.LBUTTON = true
    frames(1)
    host.cursor.x, host.cursor.y = px + dx, py + dy
    frames(1)
    host.keyHold.LBUTTON = false
    frames(1)
    return last("createCircle", function(a) return a[9] == true end)
end
local function breakAll(names, shot)
    for _, name in ipairs(names) do
        host.vorpCollision(shot, name, 40, 30)
        host.deadBlocks[name] = host.objects.world[name]
    end
    host.removeBlocks()
    for _, name in ipairs(names) do
        assert(last("removeObject", function(a) return a[1] == name end), name .. " was not removed")
        assert(host.objects.world[name] == nil, name .. " is still mirrored")
    end
end

-- Start-up.
host.updateValues()
assert(host.settings.audioEnabled == true and host.settings.volume == 1, "settings defaults")
host.createStartUpAssets()
assert(count("res.createSpriteSheet") == 4, "sprite sheets")
assert(count("res.createTextGroupSet") == 1 and count("res.createBitmapFont") == 2, "texts and fonts")
assert(count("res.createAudio") >= 10, "sounds")
frames(3)
assert(last("res.drawString", function(a) return a[2] == "title.name" end), "the title is drawn")

-- Level selection: only the first level is open.
key("RETURN")
frames(1)
assert(count("res.drawCompoSprite", function(a) return a[1] == "LEVEL_LOCKED" end) > 0, "locked levels")
local tile = last("res.drawCompoSprite", function(a) return a[1] == "LEVEL_STARS_0" end)
click(tile[2], tile[3])
assert(last("loadLevel")[1] == "/levels/level01", "level 1 opens")
assert(last("setPhysicsEnabled")[1] == true, "physics runs")

-- Pause and resume.
key("SPACE")
assert(last("setPhysicsEnabled")[1] == false, "pause stops physics")
key("SPACE")
assert(last("setPhysicsEnabled")[1] == true, "resume")

for level = 1, 6 do
    local id = string.format("level%02d", level)
    assert(last("loadLevel")[1] == "/levels/" .. id, id .. " is loaded")
    for name, entry in pairs(host.loadedObjects.world) do
        local m = host.objects.world[name]
        assert(m, id .. ": " .. name .. " was not created")
        if not host.blockTable.definitions[entry.definition].static then
            assert(type(m.strength) == "number" and m.strength > 0, id .. ": " .. name .. " has no strength")
        end
    end
    local names = targets()
    assert(#names > 0, id .. " has no targets")
    local L = host.loadedObjects
    -- The ground slab's top is the drawn ground line, on land and under water.
    local ground = last("createBox", function(a) return a[1] == "ground" end)
    assert(math.abs(ground[4] - ground[6] / 2 - L.groundLevel) < 1e-6, id .. ": the ground slab is off the ground line")
    -- Every window shape from 4:3 to 16:9 shows the launcher and every block
    -- inside a margin, and they span most of the window's width.
    for _, size in ipairs({ { 1024, 768 }, { 1280, 720 }, { 1920, 1080 }, { 1600, 1200 }, { 1366, 768 } }) do
        local w, h = size[1], size[2]
        host.screenWidth, host.screenHeight = w, h
        frames(1)
        local x0, y0 = toScreen(L.launcher.x - 1.6, L.launcher.y - 5.9)
        local x1, y1 = toScreen(L.launcher.x + 1.6, L.launcher.y)
        for name, m in pairs(host.objects.world) do
            if name ~= "ground" then
                local rx = (m.radius or 0) > 0 and m.radius or m.width / 2
                local ry = (m.radius or 0) > 0 and m.radius or m.height / 2
                local ax, ay = toScreen(m.x - rx, m.y - ry)
                local bx, by = toScreen(m.x + rx, m.y + ry)
                x0, y0 = math.min(x0, ax), math.min(y0, ay)
                x1, y1 = math.max(x1, bx), math.max(y1, by)
            end
        end
        local where = string.format("%s at %dx%d: launcher and blocks in (%d, %d)-(%d, %d)", id, w, h, x0, y0, x1, y1)
        assert(x0 >= 0.02 * w and x1 <= 0.98 * w and y0 >= 0.1 * h and y1 <= 0.98 * h, where .. ", past the margin")
        assert(x1 - x0 >= 0.6 * w, where .. ", too small")
        -- The structures clear the HUD's band and stand above the bottom.
        assert(y1 >= 0.75 * h, where .. ", the ground line too high")
    end
    host.screenWidth, host.screenHeight = 1280, 720
    frames(1)
    if level == 2 then
        -- A target knocked out of the level's bounds is out of play: no
        -- points for it, and one target less to pop.
        local lost = names[1]
        host.objects.world[lost].x = L.view.right + 2
        frames(1)
        assert(last("removeObject", function(a) return a[1] == lost end), "a target out of bounds stays")
        assert(last("print", function(a) return a[1] == "Target " .. lost .. " left the level\n" end), "no log of the lost target")
        assert(host.scoreTable.blocks.score == 0, "a target out of bounds scored")
        table.remove(names, 1)
        -- A block past the left side goes the same way, without points.
        for name, m in pairs(host.objects.world) do
            if m.materialName == "wood" then
                m.x = L.view.left - 3
                frames(1)
                assert(last("removeObject", function(a) return a[1] == name end), "a block out of bounds stays")
                break
            end
        end
        assert(host.scoreTable.blocks.score == 0, "a block out of bounds scored")
    end
    if level == 1 then
        -- Aiming: the full power at a pull of a quarter of the window's
        -- smaller side (at most 4.5 m), in proportion below it, never more
        -- beyond it; the grab reaches well off the rest point.
        local full = math.min(0.25 * 720, 4.5 * 20 * last("setWorldScale")[1])
        local function speedOf(dx, dy, offX)
            local px, py = toScreen(host.rubberBandPos.x, host.rubberBandPos.y)
            host.cursor.x, host.cursor.y = px + (offX or 0), py
            host.keyHold.LBUTTON = true
            frames(1)
            host.cursor.x, host.cursor.y = px + dx, py + dy
            frames(1)
            host.keyHold.LBUTTON = false
            frames(1)
            local shot = last("createCircle", function(a) return a[9] == true end)
            local v = last("setVelocity", function(a) return a[1] == shot[1] end)
            host.objects.world[shot[1]].x = 200
            frames(1)
            return math.sqrt(v[2] ^ 2 + v[3] ^ 2)
        end
        -- While aiming, the preview dots start just past the shot, and the
        -- host's preview where the shot sits.
        local rx, ry = host.rubberBandPos.x, host.rubberBandPos.y
        local px, py = toScreen(rx, ry)
        host.cursor.x, host.cursor.y = px, py
        host.keyHold.LBUTTON = true
        frames(1)
        host.cursor.x, host.cursor.y = px - full * 0.6, py + full * 0.4
        local before = #calls
        frames(1)
        local first, dots = nil, 0
        for i = before + 1, #calls do
            if calls[i].name == "res.drawSprite" and calls[i].args[1] == "PARTICLE_SLINGDOT" then
                first = first or calls[i].args
                dots = dots + 1
            end
        end
        assert(first, "no dots at the start of the path")
        -- Those at its start, then one every 0.2 s of its first 3 s.
        assert(dots >= 15, "no preview of the path: " .. dots .. " dots")
        local s = last("setWorldScale")[1]
        local bx = rx - full * 0.6 / (s * 20)
        local by = ry + full * 0.4 / (s * 20)
        assert(math.abs(host.rubberBandPos.x - bx) < 1e-3 and math.abs(host.rubberBandPos.y - by) < 1e-3,
            "the preview starts at the rest point, not at the pulled shot")
        local d = math.sqrt((first[2] * 1.5 / 20 - bx) ^ 2 + (first[3] * 1.5 / 20 - by) ^ 2)
        assert(d > 0.8 and d < 3, "the first dot is " .. d .. " m off the pouch")
        -- Let go at the rest point: nothing flies.
        host.cursor.x, host.cursor.y = px, py
        frames(1)
        host.keyHold.LBUTTON = false
        local launched = count("createCircle", function(a) return a[9] == true end)
        frames(2)
        assert(count("createCircle", function(a) return a[9] == true end) == launched, "a pull of nothing launched")
        local top = speedOf(-full * 0.6, full * 0.8)
        assert(math.abs(top - 34) < 1e-3, "the full pull gives " .. top)
        assert(math.abs(speedOf(-full * 1.2, full * 1.6) - top) < 1e-3, "a pull past the full one adds power")
        assert(math.abs(speedOf(-full * 0.3, full * 0.4, 55) - top / 2) < 1e-3, "half the pull is not half the power")
        -- The level again, with all its shots.
        key("R")
        frames(1)
        -- A shot rolling on past the window's right side is gone at once.
        local away = launch(-70, 45)
        local m = host.objects.world[away[1]]
        m.x, m.xVel = 200, 5
        frames(1)
        assert(last("removeObject", function(a) return a[1] == away[1] end), "a shot out of sight stays")
    end
    -- Dragging back and down launches up and forwards.
    local shot = launch(-70, 45)
    assert(shot, id .. ": nothing launched")
    local v = last("setVelocity", function(a) return a[1] == shot[1] end)
    assert(v[2] > 0 and v[3] < 0, id .. ": launched the wrong way")
    if level == 1 then
        -- The shot rolls on in sight after the last target: the win waits a
        -- moment for it, not for as long as it rolls.
        host.objects.world[shot[1]].xVel = 5
        host.hasMovingObjects = true
        breakAll(names, shot[1])
        frames(60)
        assert(host.highscores[id] == nil, "the win did not wait for the shot still rolling")
    else
        breakAll(names, shot[1])
    end
    frames(150)
    host.hasMovingObjects = false
    local best = host.highscores[id]
    assert(best and best.score > 0 and best.stars >= 1 and best.stars <= 3, id .. ": no high score")
    assert(last("saveLuaFile", function(a) return a[1] == "highscores.lua" end), "high scores are saved")
    if level < 6 then key("RETURN") frames(1) end
end

-- A lost level keeps no score: retry level 6 and waste every shot.
key("R")
frames(1)
local shots = #host.loadedObjects.shots
local before = host.highscores.level06.score
for _ = 1, shots do
    assert(launch(-60, 30), "a shot of the retry")
    frames(90)
end
frames(150)
assert(host.highscores.level06.score == before, "a lost level changed the best score")
assert(last("res.drawString", function(a) return a[2] == "complete.failed" end), "the failure is shown")

-- Exit callbacks.
host.gamePaused()
host.gameResumed()
host.resolutionChanged(800, 600)
frames(2)
host.calculatePlaytime()
assert(type(host.bi_data.playTime) == "number", "play time")
host.playWaterSplash(true)
host.blockCollision("a", "b", 3, true)
host.applyForcesAtPhysicsStep()
host.clearLuaForceFunctions()
host.setInstalledApps("", 0, "")
host.notifyEventManager("event", {})
return true
