-- Plays single rules of the game script on the stand-in host, every level
-- open from the start: an aim cut short by a pause, the loaded shot above
-- the pouch, the blue shot's split, score popups apart, the out-of-shots
-- panel. Fails with the rule that broke.
local host, calls = ...
local PX = 20

local function last(name, pred, from)
    for i = #calls, from or 1, -1 do
        local c = calls[i]
        if c.name == name and (not pred or pred(c.args)) then return c.args end
    end
end
local function count(name, pred, from)
    local n = 0
    for i = from or 1, #calls do
        if calls[i].name == name and (not pred or pred(calls[i].args)) then n = n + 1 end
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
local function toScreen(mx, my)
    local s = last("setWorldScale")[1]
    local l, t = unpack(last("setTopLeft"))
    return (mx * PX - l) * s, (my * PX - t) * s
end
local function near(a, b) return math.abs(a - b) < 1e-3 end

local function clickAt(x, y)
    host.cursor.x, host.cursor.y = x, y
    host.keyHold.LBUTTON = true
    frames(1)
    host.keyHold.LBUTTON = false
    frames(1)
end
local function drew(id, from)
    return last("res.drawString", function(a) return a[2] == id end, from) ~= nil
end

-- Opens level i from the level selection (its tile is the i-th drawn),
-- coming from a level through the pause panel or the result panel.
local function open(i)
    local from = #calls
    frames(1)
    if drew("complete.failed", from) or drew("complete.title", from) then
        key("ESCAPE")
    elseif not drew("select.title", from) then
        key("SPACE")
        clickAt(host.screenWidth / 2, host.screenHeight / 2 + 100)
    end
    from = #calls
    frames(1)
    assert(drew("select.title", from), "the level selection is not shown")
    local tiles = {}
    for k = from + 1, #calls do
        local c = calls[k]
        if c.name == "res.drawCompoSprite" and c.args[1]:match("^LEVEL_") then tiles[#tiles + 1] = c.args end
    end
    local tile = assert(tiles[i], "no tile for level " .. i)
    clickAt(tile[2], tile[3])
    assert(last("loadLevel")[1] == string.format("/levels/level%02d", i), "level " .. i .. " did not open")
end

-- Holds the mouse on the loaded shot and drags it by (dx, dy) window pixels.
local function pull(dx, dy)
    local px, py = toScreen(host.rubberBandPos.x, host.rubberBandPos.y)
    host.cursor.x, host.cursor.y = px, py
    host.keyHold.LBUTTON = true
    frames(1)
    host.cursor.x, host.cursor.y = px + dx, py + dy
    frames(1)
end
local function release()
    host.keyHold.LBUTTON = false
    frames(1)
end
local function projectiles(from)
    local list = {}
    for k = from or 1, #calls do
        local c = calls[k]
        if c.name == "createCircle" and c.args[9] == true then list[#list + 1] = c.args end
    end
    return list
end
-- Waits until the shots in flight are gone (the stand-in's shots lie still).
local function settle() frames(90) end

for i = 1, 6 do host.highscores[string.format("level%02d", i)] = { score = 1, stars = 1 } end
host.updateValues()
host.createStartUpAssets()
frames(2)
key("RETURN")
frames(1)

-- A pause while aiming lets go of the band: no pull is drawn, nothing is
-- launched when the button comes up, and the next frame in play starts at
-- rest. Both the pause key and a lost focus pause.
for _, way in ipairs({ "key", "focus" }) do
    open(1)
    local rx, ry = host.rubberBandPos.x, host.rubberBandPos.y
    local before = #projectiles()
    pull(-70, 45)
    local pouch = last("res.drawSprite", function(a) return a[1] == "LAUNCHER_POUCH" end)
    assert(not (near(pouch[2], rx * PX) and near(pouch[3], ry * PX)), way .. ": the drag did not pull")
    if way == "key" then key("SPACE") else host.gamePaused() frames(1) end
    local from = #calls
    frames(2)
    pouch = last("res.drawSprite", function(a) return a[1] == "LAUNCHER_POUCH" end, from)
    assert(pouch and near(pouch[2], rx * PX) and near(pouch[3], ry * PX), way .. ": the paused band stays pulled")
    local sx, sy = toScreen(rx, ry)
    local band = last("drawRubberband", nil, from)
    assert(near(band[3], sx) and near(band[4], sy), way .. ": the paused band is drawn stretched")
    assert(count("res.drawSprite", function(a) return a[1] == "PARTICLE_SLINGDOT" end, from) == 0,
        way .. ": the aim preview shows in the pause")
    release()
    key("SPACE")
    frames(2)
    assert(#projectiles() == before, way .. ": the aim cut short by the pause launched")
    pouch = last("res.drawSprite", function(a) return a[1] == "LAUNCHER_POUCH" end)
    assert(near(pouch[2], rx * PX) and near(pouch[3], ry * PX), way .. ": the band is pulled after the pause")
end

-- The loaded shot is drawn after (above) the pouch.
do
    local from = #calls
    frames(1)
    local pouch, shotAt
    for k = from + 1, #calls do
        local c = calls[k]
        if c.name == "res.drawSprite" and c.args[1] == "LAUNCHER_POUCH" then pouch = c.args end
        if c.name == "res.drawSprite" and c.args[1]:match("^SHOT_") and pouch
            and near(c.args[2], pouch[2]) and near(c.args[3], pouch[3]) then shotAt = k end
    end
    local pouchAt = pouch
    assert(pouchAt and shotAt, "the loaded shot is hidden under the pouch")
end

-- The blue shot splits into pieces clear of the lead and of each other, each
-- moving away from the others.
do
    local level, at
    for i = 1, 6 do
        open(i)
        for k, shot in ipairs(host.loadedObjects.shots) do
            if shot == "blue" then level, at = i, k break end
        end
        if level then break end
    end
    assert(level, "no level has a blue shot")
    for _ = 1, at - 1 do
        pull(-70, 45)
        release()
        settle()
    end
    local from = #calls
    pull(-70, 45)
    release()
    local lead = assert(projectiles(from)[1], "the blue shot was not launched")
    assert(lead[2] == "SHOT_BLUE", "the shot launched is not the blue one")
    -- In flight: up and forwards.
    local m = host.objects.world[lead[1]]
    m.x, m.y, m.xVel, m.yVel = m.x + 6, m.y - 3, 14, -6
    frames(1)
    from = #calls
    host.cursor.x, host.cursor.y = 600, 400
    host.keyHold.LBUTTON = true
    frames(1)
    host.keyHold.LBUTTON = false
    frames(1)
    local pieces = projectiles(from)
    assert(#pieces == 2, "the split made " .. #pieces .. " pieces")
    local bodies = { { x = m.x, y = m.y, r = lead[5], vx = m.xVel, vy = m.yVel } }
    for _, p in ipairs(pieces) do
        local v = last("setVelocity", function(a) return a[1] == p[1] end)
        bodies[#bodies + 1] = { x = p[3], y = p[4], r = p[5], vx = v[2], vy = v[3] }
    end
    for a = 1, #bodies do
        for b = a + 1, #bodies do
            local A, B = bodies[a], bodies[b]
            local dx, dy = B.x - A.x, B.y - A.y
            assert(math.sqrt(dx * dx + dy * dy) > A.r + B.r, "split bodies " .. a .. " and " .. b .. " touch at birth")
            assert(dx * (B.vx - A.vx) + dy * (B.vy - A.vy) > 0, "split bodies " .. a .. " and " .. b .. " do not part")
        end
    end
end

-- Two blocks broken at one place: their score popups are drawn apart.
do
    open(1)
    local names = {}
    for name, m in pairs(host.objects.world) do
        if m.materialName == "wood" or m.materialName == "glass" then names[#names + 1] = name end
    end
    table.sort(names)
    assert(#names >= 2, "level 1 has fewer than two wood or glass blocks")
    for k = 1, 2 do
        local m = host.objects.world[names[k]]
        m.x, m.y = 40, 6
        host.deadBlocks[names[k]] = m
    end
    host.removeBlocks()
    local from = #calls
    frames(1)
    -- The popups' digits come after the scene's particles, before the HUD.
    local rows, inPopups = {}, false
    for k = from + 1, #calls do
        local c = calls[k]
        if c.name == "drawMenuParticlesInAdvance" then inPopups = true end
        if c.name == "res.drawString" and c.args[2] == "label.score" then break end
        if inPopups and c.name == "res.drawString" and c.args[2]:match("^num%.") then
            local y = c.args[4]
            local seen = false
            for _, r in ipairs(rows) do seen = seen or near(r, y) end
            if not seen then rows[#rows + 1] = y end
        end
    end
    assert(#rows == 2, "the two popups are drawn on " .. #rows .. " rows")
    assert(math.abs(rows[1] - rows[2]) >= 20, "the two popups overlap: rows " .. rows[1] .. " and " .. rows[2])
end

-- Out of shots: the panel shows the score and the targets still standing.
do
    open(1)
    local targets, block = 0, nil
    for name, m in pairs(host.objects.world) do
        if m.materialName == "target" then targets = targets + 1
        elseif m.materialName == "wood" and not block then block = name end
    end
    for k = 1, #host.loadedObjects.shots do
        pull(-70, 45)
        release()
        -- The first shot damages a block: 3 damage scores 30.
        if k == 1 then host.vorpCollision(projectiles()[#projectiles()][1], block, 10, 3) end
        settle()
    end
    frames(120)
    local from = #calls
    frames(1)
    local texts = {}
    for k = from + 1, #calls do
        local c = calls[k]
        if c.name == "res.drawString" then texts[#texts + 1] = c.args[2] end
    end
    -- The digits drawn right after a label.
    local function numberAfter(label)
        for k, id in ipairs(texts) do
            if id == label then
                local digits = ""
                for j = k + 1, #texts do
                    local d = texts[j]:match("^num%.(%d)$")
                    if not d then break end
                    digits = digits .. d
                end
                return tonumber(digits)
            end
        end
    end
    assert(numberAfter("complete.failed") == nil, "the failed title is followed by a number")
    local function has(id)
        for _, t in ipairs(texts) do if t == id then return true end end
    end
    assert(has("complete.failed"), "the out-of-shots panel is not shown")
    assert(numberAfter("complete.score") == 30, "the out-of-shots panel shows score " .. tostring(numberAfter("complete.score")))
    assert(numberAfter("complete.targets") == targets,
        "the out-of-shots panel shows " .. tostring(numberAfter("complete.targets")) .. " targets left of " .. targets)
end
return true
