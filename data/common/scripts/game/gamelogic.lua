-- Tumble: the game script. It runs with the host's table as its environment:
-- natives (createCircle, loadLevel, drawGameNative ...) and published values
-- (screenWidth, keyPressed, settings ...) are plain names here, and the
-- callbacks the host calls (update, removeBlocks, vorpCollision ...) are
-- defined at the bottom. The real globals are reached through _G.
--
-- Coordinates: physics in metres with y growing downwards, 20 world pixels a
-- metre; the camera maps world pixels to window pixels. The ground top of
-- every level lies at y = 8 m (160 world pixels), where the theme's ground
-- strip ends.

local G = _G
local math, string, table = G.math, G.string, G.table
local pairs, ipairs, type, tostring = G.pairs, G.ipairs, G.type, G.tostring
local res = G.res
-- The host's print writes the text as it stands: one line per call here.
local hostPrint = print
local function print(text) hostPrint(tostring(text) .. "\n") end

local PX = 20                   -- world pixels per metre
local TEXTS = "TEXTS_BASIC"
local FONT = "FONT_BASIC"
local FONT_BIG = "FONT_BIG"
local LEVELS = { "level01", "level02", "level03", "level04", "level05", "level06" }

local COLLIDER_BLOCK, COLLIDER_VORP = 0, 1

-- Modules that refer to each other, defined below.
local Score, Level = {}, {}

---------------------------------------------------------------------------
-- Util
---------------------------------------------------------------------------
local Util = {}

function Util.clamp(v, lo, hi)
    if v < lo then return lo end
    if v > hi then return hi end
    return v
end

function Util.length(x, y)
    return math.sqrt(x * x + y * y)
end

function Util.inRect(x, y, r)
    return x >= r.x and x <= r.x + r.w and y >= r.y and y <= r.y + r.h
end

-- Clears a table in place: the host keeps handles to some of ours.
function Util.clear(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = k end
    for _, k in ipairs(keys) do t[k] = nil end
end

function Util.screenState()
    setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
end

---------------------------------------------------------------------------
-- Sound: every effect goes through here, so the settings decide.
---------------------------------------------------------------------------
local Sound = { names = {
    "hit_wood", "hit_stone", "hit_glass", "break_wood", "break_stone", "break_glass",
    "launch", "stretch", "splash", "target_pop", "click", "victory", "fail", "star" },
    lastPlayed = {}, clock = 0, ready = false }

-- Every clip is 16-bit at 22050 Hz, a format the output takes: making it
-- cannot fail (with no sound device it runs silently). A native's error would
-- not stop at a pcall anyway, so nothing is called on the chance it works.
function Sound.load()
    res.createAudioOutput(2, 16, 22050)
    Sound.ready = true
    for _, name in ipairs(Sound.names) do
        res.createAudio(audioPath .. "/" .. name .. ".wav", name, false)
    end
    res.setMasterVolume(settings.volume)
end

function Sound.enabled()
    return Sound.ready and settings.audioEnabled == true
end

-- Plays an effect at most once every 80 ms, quieter for small hits.
function Sound.play(name, volume)
    if not Sound.enabled() or not name then return end
    local last = Sound.lastPlayed[name]
    if last and Sound.clock - last < 0.08 then return end
    Sound.lastPlayed[name] = Sound.clock
    res.playAudio(name, Util.clamp(volume or 1, 0, 1), false, 1)
end

function Sound.setEnabled(on)
    settings.audioEnabled = on
    if not Sound.ready then return end
    if on then
        res.startAudioOutput()
    else
        res.stopAllAudio()
        res.stopAudioOutput()
    end
end

function Sound.setVolume(v)
    settings.volume = Util.clamp(math.floor(v * 10 + 0.5) / 10, 0, 1)
    if Sound.ready then res.setMasterVolume(settings.volume) end
end

---------------------------------------------------------------------------
-- Display: full screen or a window, as the player last had it. The platform
-- switches a moment after it is asked (and logs the switch, as it does for
-- its own keys); a switch the game did not ask for (the shell's own key) is
-- the player's choice too.
---------------------------------------------------------------------------
local Display = { settled = false }

function Display.request(on)
    settings.fullscreen = on
    Display.settled = false
    setFullScreenMode(on)
end

-- Every frame: once the platform is as asked, the settings follow it.
function Display.follow()
    local now = isInFullScreenMode()
    if now == settings.fullscreen then
        Display.settled = true
    elseif Display.settled then
        settings.fullscreen = now
    end
end

---------------------------------------------------------------------------
-- Save: high scores (written at once) and the play statistics.
---------------------------------------------------------------------------
local Save = {}

-- More than any score, count or play time (in seconds) of the game.
Save.MOST = 1e9

-- A number of a save, or nil when it is none the game can use: a save may
-- be edited by hand and hold anything, 0/0 and 1/0 too.
function Save.number(v, lo, hi, whole)
    if type(v) ~= "number" or v ~= v or v == math.huge or v == -math.huge then return nil end
    if v < lo or v > hi or (whole and math.floor(v) ~= v) then return nil end
    return v
end

-- What the saves lack or hold unusable (of the wrong type, not finite, out
-- of range) is taken as missing.
function Save.defaults()
    if type(settings.audioEnabled) ~= "boolean" then settings.audioEnabled = true end
    settings.volume = Util.clamp(Save.number(settings.volume, -math.huge, math.huge) or 1, 0, 1)
    -- Nothing saved: full screen, as the shell starts.
    if type(settings.fullscreen) ~= "boolean" then settings.fullscreen = true end
    bi_data.playTime = Save.number(bi_data.playTime, 0, Save.MOST) or 0
    bi_data.sessions = (Save.number(bi_data.sessions, 0, Save.MOST, true) or 0) + 1
    for id, entry in pairs(highscores) do
        if type(entry) ~= "table" or not Save.number(entry.score, 0, Save.MOST) then
            highscores[id] = nil
        else
            entry.stars = Save.number(entry.stars, 0, 3, true)
        end
    end
end

function Save.best(id)
    local entry = highscores[id]
    return entry and entry.score or 0, entry and entry.stars or 0
end

-- Records a finished level; true when it beat the old best.
function Save.record(id, score, stars)
    local best, bestStars = Save.best(id)
    local entry = highscores[id] or {}
    local improved = highscores[id] == nil or score > best
    entry.score = math.max(best, score)
    entry.stars = math.max(bestStars, stars)
    highscores[id] = entry
    saveLuaFile("highscores.lua", "highscores", true)
    return improved
end

function Save.unlocked(index)
    return index == 1 or highscores[LEVELS[index - 1]] ~= nil
end

---------------------------------------------------------------------------
-- Text: localised texts and numbers in window pixels.
---------------------------------------------------------------------------
local Text = { digitWidth = {} }

-- The languages of the text file (localization/texts.txt), the fallback
-- first. Loading one the file lacks is an error that ends the start. res
-- tells only the language in use, not the file's list, so the list stands
-- here too; the content tests hold it to the file's.
local LOCALES = { "en_EN", "de_DE" }

-- The saved language when the text file has it, else the fallback; an
-- unusable saved value is replaced, so the save cannot stop a later start.
function Text.locale()
    local saved = settings.locale
    if saved == nil then return LOCALES[1] end
    for _, code in ipairs(LOCALES) do
        if saved == code then return code end
    end
    print("Locale " .. tostring(saved) .. " has no texts: the game uses " .. LOCALES[1])
    settings.locale = LOCALES[1]
    return LOCALES[1]
end

function Text.draw(id, x, y, font, h, v)
    res.useFont(font or FONT)
    res.drawString(TEXTS, id, x, y, v or "VCENTER", h or "HCENTER")
end

function Text.width(id, font)
    res.useFont(font or FONT)
    return res.getStringWidth(res.getString(TEXTS, id))
end

-- Draws a text no wider than maxWidth, scaled down when it is wider.
function Text.fit(id, x, y, maxWidth, font, h)
    local s = math.min(1, maxWidth / math.max(1, Text.width(id, font)))
    if s >= 1 then return Text.draw(id, x, y, font, h) end
    setRenderState(0, 0, s, s)
    Text.draw(id, x / s, y / s, font, h)
    Util.screenState()
end

-- The top and bottom of a text drawn centred on y.
function Text.band(y, font)
    res.useFont(font or FONT)
    local half = res.getFontHeight() / 2
    return y - half, y + half
end

-- The digit texts of a whole number, with their widths, and the sum of them.
function Text.digits(n, font)
    local s = tostring(math.floor(n + 0.5))
    local widths, total = {}, 0
    for i = 1, #s do
        local id = s:sub(i, i) == "-" and "num.plus" or "num." .. s:sub(i, i)
        widths[i] = { id = id, w = Text.width(id, font) }
        total = total + widths[i].w
    end
    return widths, total
end

-- Draws a whole number from the digit texts; h is LEFT, HCENTER or RIGHT.
function Text.number(n, x, y, font, h)
    font = font or FONT
    local widths, total = Text.digits(n, font)
    if h == "HCENTER" then x = x - total / 2 elseif h == "RIGHT" then x = x - total end
    for _, d in ipairs(widths) do
        Text.draw(d.id, x, y, font, "LEFT")
        x = x + d.w
    end
    return total
end

---------------------------------------------------------------------------
-- Input: the pointer (mouse or first touch) and its button edges.
---------------------------------------------------------------------------
local Input = { x = 0, y = 0, down = false, pressed = false, released = false }

function Input.update()
    local down = keyHold.LBUTTON == true
    -- A press let go before the frame (a tap, a quick click) leaves the
    -- button up: it is a press and a release in this one frame.
    local tap = not down and keyPressed.LBUTTON == true and keyReleased.LBUTTON == true
    local x, y = cursor.x or 0, cursor.y or 0
    if (touchcount or 0) > 0 then
        for _, t in pairs(touches) do x, y = t.x, t.y; break end
        down, tap = true, false
    end
    Input.pressed = (down or tap) and not Input.down
    Input.released = (Input.down and not down) or tap
    Input.down, Input.x, Input.y = down, x, y
end

-- Each key and the click of a frame act once: what acts takes its input, and
-- the screen the frame goes on with sees only what is left (Screens.act).
Input.taken, Input.takes = {}, 0

function Input.key(name)
    if keyPressed[name] ~= true or Input.taken[name] then return false end
    Input.taken[name] = true
    Input.takes = Input.takes + 1
    return true
end

-- The click that acted: neither its press nor its release acts again.
function Input.takeClick()
    Input.pressed, Input.released = false, false
    Input.takes = Input.takes + 1
end

---------------------------------------------------------------------------
-- UI: buttons and boxes in window pixels.
---------------------------------------------------------------------------
local UI = {}
-- The frame of a panel; its inside is a plain fill of the pieces' dark
-- colour (a stretched centre sprite would blur into the frame).
local BOX = { topLeft = "BOX_TL", topMiddle = "BOX_T", topRight = "BOX_TR", left = "BOX_L",
    right = "BOX_R", bottomLeft = "BOX_BL", bottomMiddle = "BOX_B", bottomRight = "BOX_BR" }
local PANEL_FILL = { 0x3b / 255, 0x2a / 255, 0x1e / 255, 0.96 }
-- Room for text inside a panel of width w.
local PANEL_MARGIN = 24

-- A wide text button centred on (x, y), or a round icon button when icon
-- names a composite sprite.
function UI.button(x, y, label, icon)
    local w, h = 200, 56
    if icon then w, h = 64, 64 end
    return { x = x - w / 2, y = y - h / 2, w = w, h = h, cx = x, cy = y, label = label, icon = icon }
end

-- Moves a button's centre to x.
function UI.place(b, x)
    b.cx, b.x = x, x - b.w / 2
end

function UI.hover(b)
    return Util.inRect(Input.x, Input.y, b)
end

function UI.drawButton(b)
    local pressed = Input.down and UI.hover(b)
    if b.icon then
        res.drawCompoSprite(pressed and b.icon .. "_PRESSED" or b.icon, b.cx, b.cy)
    else
        res.drawSprite(pressed and "BUTTON_PRESSED" or "BUTTON", b.cx, b.cy)
        Text.draw(b.label, b.cx, b.cy + (pressed and 2 or 0))
    end
end

-- True on the frame the pointer is let go over the button, which takes the
-- click.
function UI.clicked(b)
    if Input.released and UI.hover(b) then
        Input.takeClick()
        Sound.play("click", 0.6)
        return true
    end
    return false
end

function UI.panel(x, y, w, h)
    drawRect(0, 0, 0, 0.45, 0, 0, screenWidth, screenHeight, false)
    local f = PANEL_FILL
    drawRect(f[1], f[2], f[3], f[4], x, y, x + w, y + h, false)
    drawBoxNative(BOX, x, y, w, h, "LEFT", "TOP")
end

function UI.stars(n, x, y, gap)
    for i = 1, 3 do
        res.drawSprite(i <= n and "STAR_FULL" or "STAR_EMPTY", x + (i - 2) * gap, y)
    end
end

function UI.cursor(aiming)
    Util.screenState()
    res.drawSprite(aiming and "CURSOR_AIM" or "CURSOR", Input.x, Input.y)
end

---------------------------------------------------------------------------
-- Camera: the level's view (its launcher and structures with a margin) as
-- large as the window allows, centred across, its bottom (a strip below the
-- ground line) on the window's bottom; what the window has to spare is sky.
---------------------------------------------------------------------------
local Camera = { scale = 1, left = 0, top = 0, BELOW_GROUND = 2.5 }

function Camera.fit(view, groundY)
    local bottom = groundY + Camera.BELOW_GROUND
    local worldW = (view.right - view.left) * PX
    local worldH = (bottom - (view.top or groundY - 16)) * PX
    local s = math.min(screenWidth / worldW, screenHeight / worldH)
    Camera.scale = s
    Camera.left = view.left * PX - (screenWidth / s - worldW) / 2
    Camera.top = bottom * PX - screenHeight / s
    minWorldScale = s
    setWorldScale(s)
    setTopLeft(Camera.left, Camera.top)
end

function Camera.toScreen(mx, my)
    return (mx * PX - Camera.left) * Camera.scale, (my * PX - Camera.top) * Camera.scale
end

function Camera.toWorld(sx, sy)
    return (sx / Camera.scale + Camera.left) / PX, (sy / Camera.scale + Camera.top) / PX
end

-- True when a body at x (metres) of radius r is wholly past the left or the
-- right edge of the window.
function Camera.pastSides(x, r)
    local left = Camera.left / PX
    local right = (Camera.left + screenWidth / Camera.scale) / PX
    return x + r < left or x - r > right
end

function Camera.worldState()
    setRenderState(-Camera.left, -Camera.top, Camera.scale, Camera.scale, 0, 0, 0, 1)
end

---------------------------------------------------------------------------
-- Effects: bursts of particles at points of the world. The host's world
-- list drops every particle below world y = 0, where the levels stand, so
-- the bursts go to its screen list, which the scene draws at the camera's
-- scale (g_menu_particle_scale).
---------------------------------------------------------------------------
local Effects = {}

-- count particles of system about (mx, my) in metres, over size metres.
function Effects.burst(system, count, mx, my, size)
    local sx, sy = Camera.toScreen(mx, my)
    local w = size * PX * Camera.scale
    G.particles.addParticles(system, count, sx, sy, w, w, 0, false, true)
end

---------------------------------------------------------------------------
-- Blocks: creation from definitions, damage states, breaking.
---------------------------------------------------------------------------
local Blocks = { info = {} }

function Blocks.reset()
    Blocks.info = {}
end

function Blocks.create(entry)
    local def = blockTable.definitions[entry.definition]
    if not def then
        print("Unknown block definition " .. tostring(entry.definition))
        return
    end
    local mat = blockTable.materials[def.material]
    local density = def.static and 0 or mat.density
    local name = entry.name
    local area
    if def.shape == "circle" then
        createCircle(name, def.sprite, entry.x, entry.y, def.radius, density, mat.friction, mat.restitution, false, 2)
        area = math.pi * def.radius * def.radius
    else
        createBox(name, def.sprite .. "_1", entry.x, entry.y, def.width, def.height,
            density, mat.friction, mat.restitution, true, false, 2)
        area = def.width * def.height
    end
    if entry.angle and entry.angle ~= 0 then setRotation(name, entry.angle) end
    setColliderType(name, COLLIDER_BLOCK)
    local mirror = objects.world[name]
    mirror.materialName = def.material
    if not def.static then
        mirror.strength = mat.strength * area
        mirror.defence = mat.defence
    end
    Blocks.info[name] = { def = def, mat = mat, maxStrength = mirror.strength, state = 1 }
end

-- Shows the damage a block has taken in its sprite.
function Blocks.refresh(name)
    local info, mirror = Blocks.info[name], objects.world[name]
    if not info or not mirror or not info.maxStrength or not mirror.strength then return end
    local ratio = mirror.strength / info.maxStrength
    local state = ratio > 0.66 and 1 or (ratio > 0.33 and 2 or 3)
    if state == info.state then return end
    info.state = state
    if info.def.target then
        setSprite(name, info.def.sprite .. "_HIT")
    else
        setSprite(name, info.def.sprite .. "_" .. state)
    end
end

-- Takes a broken or fallen block out of the world, with its effects.
function Blocks.destroy(name, broken)
    local info, mirror = Blocks.info[name], objects.world[name]
    if not info then return end
    if mirror and broken then
        Effects.burst(info.mat.particles, 12, mirror.x, mirror.y, 1)
        Effects.burst("impactSmoke", 2, mirror.x, mirror.y, 1)
        Sound.play(info.mat.breakSound, 0.9)
    end
    -- Only what the player sees break scores.
    if broken then Score.add(info.mat.breakScore, mirror) end
    removeObject(name)
    objects.world[name] = nil
    Blocks.info[name] = nil
    if info.def.target then
        Level.targetsLeft = Level.targetsLeft - 1
        Level.clearedAt = Level.time
    end
end

---------------------------------------------------------------------------
-- Rolling: a round body rolls on without end in the engine, and on a slab
-- that a hit has tipped by a fraction of a degree it creeps on for good (and
-- off the slab). Round targets get a rolling resistance of the game's own
-- (RESISTANCE m/s² off their speed while they roll), and one that has been
-- slower than REST_SPEED on something for REST_TIME is held where it lies:
-- a sideways force, found step by step from the creep it shows and never
-- more than the resistance, holds it against the slope, so that it and what
-- it lies on fall asleep. A fall or a push faster than REST_SPEED lets it
-- go. Linear damping is not used: it marks the bodies in the water.
---------------------------------------------------------------------------
local Rolling = { STEP = 1 / 30, RESISTANCE = 4, REST_SPEED = 0.3, REST_TIME = 0.5, FALLING = 0.5 }

-- Before every physics step (of 1/30 s).
function Rolling.step()
    for name, info in pairs(Blocks.info) do
        if info.def.shape == "circle" then Rolling.update(name, info) end
    end
end

function Rolling.update(name, info)
    local vx, vy = getVelocity(name)
    -- Asleep, or not moved at all: nothing to do (a force would wake it).
    if not vx or (vx == 0 and vy == 0) then return end
    local speed = Util.length(vx, vy)
    local falling = math.abs(vy) > Rolling.FALLING
    if info.held and (falling or speed > Rolling.REST_SPEED) then info.held = nil end
    if info.held then return Rolling.hold(name, info, vx) end
    if falling then
        info.slowFor = 0
        return
    end
    local k = math.max(0, speed - Rolling.RESISTANCE * Rolling.STEP) / speed
    setVelocity(name, vx * k, vy * k)
    if speed >= Rolling.REST_SPEED then
        info.slowFor = 0
    else
        info.slowFor = (info.slowFor or 0) + Rolling.STEP
        if info.slowFor >= Rolling.REST_TIME then
            info.held = 0
            Rolling.hold(name, info, 0)
        end
    end
end

-- A central force f on a disc rolling from rest gives it 2/3 f / m of
-- acceleration: the held force grows by what cancels the last step's creep
-- across (the contact takes care of the rest).
function Rolling.hold(name, info, vx)
    local m = objects.world[name].mass
    local most = m * Rolling.RESISTANCE
    local f = Util.clamp(info.held - 1.5 * m * vx / Rolling.STEP, -most, most)
    info.held = f
    setVelocity(name, 0, 0)
    setAngularVelocity(name, 0)
    if f ~= 0 then
        local cx, cy = getWorldPoint(name, 0, 0)
        applyForceNative(name, f, 0, cx, cy)
    end
end

---------------------------------------------------------------------------
-- Score: the host adds block-against-block damage to scoreTable.blocks.
---------------------------------------------------------------------------
Score.popups = {}
scoreTable = { blocks = { score = 0 } }

function Score.reset()
    scoreTable.blocks.score = 0
    Score.popups = {}
end

function Score.get()
    return scoreTable.blocks.score
end

function Score.add(points, mirror)
    scoreTable.blocks.score = scoreTable.blocks.score + points
    if mirror and points >= 300 then
        Score.popups[#Score.popups + 1] = Score.placePopup(mirror.x, mirror.y, points)
    end
end

-- Room a popup's text takes, in window pixels.
local POPUP_W, POPUP_H = 72, 26

-- A new popup goes above any that its text would cover; all rise alike, so
-- they stay apart.
function Score.placePopup(x, y, points)
    local w, h = POPUP_W / Camera.scale / PX, POPUP_H / Camera.scale / PX
    -- Each popup moves the new one at most once: it only goes up.
    for _ = 1, #Score.popups do
        local moved = false
        for _, p in ipairs(Score.popups) do
            local py = p.y - p.age * 2
            if math.abs(p.x - x) < w and math.abs(py - y) < h * 0.999 then
                y = py - h
                moved = true
            end
        end
        if not moved then break end
    end
    return { x = x, y = y, points = points, age = 0 }
end

function Score.stars(id, score)
    local limits = starTable and starTable[id]
    if type(limits) ~= "table" then return score > 0 and 1 or 0 end
    local n = 0
    for i = 1, 3 do
        if score >= (limits[i] or math.huge) then n = i end
    end
    return n
end

function Score.updatePopups(dt)
    local kept = {}
    for _, p in ipairs(Score.popups) do
        p.age = p.age + dt
        if p.age < 1.2 then kept[#kept + 1] = p end
    end
    Score.popups = kept
end

function Score.drawPopups()
    for _, p in ipairs(Score.popups) do
        local sx, sy = Camera.toScreen(p.x, p.y - p.age * 2)
        Text.number(p.points, sx, sy, FONT, "HCENTER")
    end
end

---------------------------------------------------------------------------
-- Launcher: aiming with the mouse, the band, launching and the shots in
-- flight (the blue one splits in three on a click).
---------------------------------------------------------------------------
-- The pull is measured in window pixels: the full power (SPEED, m/s) comes
-- at a quarter of the window's smaller side, or at MAX_PULL metres when the
-- camera's scale makes that shorter.
-- However steep the pull, the shot's lowest point stays CLEARANCE metres
-- above the ground line, clear of the ground's 0.1 m skin: a shot that
-- starts in the ground counts as hit at once.
-- A shot goes once it has lain at rest for STILL seconds, or has been in
-- the water as long.
local Launcher = { SPEED = 34, GRAB = 2.5, GRAB_PIXELS = 64, FULL_PULL = 0.25, MAX_PULL = 4.5, CLEARANCE = 0.3,
    STILL = 1.0, power = 0 }

function Launcher.reset(pos, groundY)
    Launcher.footX, Launcher.footY = pos.x, pos.y
    Launcher.restX, Launcher.restY = pos.x, pos.y - 5.2
    Launcher.groundY = groundY
    Launcher.aiming = false
    Launcher.waiting = false
    Launcher.flying = {}
    Launcher.count = 0
    Launcher.trailClock = 0
    Launcher.setPull(0, 0, 0)
end

-- The pull in metres and its power; rubberBandPos is where the shot now
-- sits, where its flight and its preview start.
function Launcher.setPull(x, y, power)
    Launcher.pullX, Launcher.pullY, Launcher.power = x, y, power
    rubberBandPos = { x = Launcher.restX + x, y = Launcher.restY + y }
end

function Launcher.ready()
    return #Launcher.flying == 0 and Level.shotIndex <= #Level.shots and not Level.result
end

function Launcher.currentShot()
    return blockTable.shots[Level.shots[Level.shotIndex]]
end

-- The pull in window pixels that gives the full power.
function Launcher.fullPull()
    return math.min(Launcher.FULL_PULL * math.min(screenWidth, screenHeight), Launcher.MAX_PULL * PX * Camera.scale)
end

-- How near the rest point a press grabs the shot, in window pixels.
function Launcher.grabRadius()
    return math.max(Launcher.GRAB_PIXELS, Launcher.GRAB * PX * Camera.scale)
end

function Launcher.velocity()
    local len = Util.length(Launcher.pullX, Launcher.pullY)
    if len == 0 then return 0, 0 end
    local k = Launcher.power * Launcher.SPEED / len
    return -Launcher.pullX * k, -Launcher.pullY * k
end

-- A press at the launcher while the next shot is not loaded yet is kept for
-- as long as the button is held: the shot is taken the moment it is loaded,
-- and the pull goes on from where the pointer is then.
function Launcher.updateAim()
    local rx, ry = Camera.toScreen(Launcher.restX, Launcher.restY)
    local dx, dy = Input.x - rx, Input.y - ry
    local near = Util.length(dx, dy) < Launcher.grabRadius()
    local ready = Launcher.ready()
    if not Input.down then
        Launcher.waiting = false
    elseif Input.pressed and near and not ready and not Launcher.aiming then
        Launcher.waiting = true
    end
    if ready and not Launcher.aiming and ((Input.pressed and near) or Launcher.waiting) then
        Launcher.waiting = false
        Launcher.aiming = true
        Sound.play("stretch", 0.5)
    end
    if not Launcher.aiming then return end
    local full = Launcher.fullPull()
    local len = Util.length(dx, dy)
    if len > full then
        dx, dy, len = dx / len * full, dy / len * full, full
    end
    local m = Camera.scale * PX
    local px, py = dx / m, dy / m
    local lowest = Launcher.groundY - Launcher.currentShot().radius - Launcher.CLEARANCE - Launcher.restY
    if py > lowest then
        py = lowest
        len = Util.length(px, py) * m
    end
    Launcher.setPull(px, py, len / full)
    if not Input.down then
        Launcher.aiming = false
        if Launcher.power > 0.1 then Launcher.launch() end
        Launcher.setPull(0, 0, 0)
    end
end

-- The place of a shot launched from (x0, y0) at (vx, vy) after a physics
-- steps of 1/30 s (a may be fractional): the engine integrates velocity,
-- then position, each step; between steps the path is taken as straight.
function Launcher.pathAt(x0, y0, vx, vy, g, a)
    local function at(k)
        local fall = (k * k + k) / 2
        return x0 + k * vx / 30, y0 + k * vy / 30 + fall * g / 900
    end
    local n = math.floor(a)
    local xa, ya = at(n)
    local xb, yb = at(n + 1)
    return xa + (xb - xa) * (a - n), ya + (yb - ya) * (a - n)
end

-- One dot of the preview at (x, y) in metres, k times the sprite's size.
local function previewDot(x, y, k)
    setRenderState(-Camera.left / k, -Camera.top / k, Camera.scale * k, Camera.scale * k)
    res.drawSprite("PARTICLE_SLINGDOT", x * PX / k, y * PX / k)
end

-- The predicted flight from where the pulled shot sits, as the shot will
-- fly it: first a dot every other physics step of the first 12, half as
-- large again, clear of the shot; then a dot every PREVIEW_GAP seconds of
-- the first PREVIEW_TIME, sliding along the path (g_sling_scope_animation)
-- and shrinking towards its end, but never below PREVIEW_SMALLEST of its
-- size, so that each stays larger than a trail's dot. The water slows and
-- lifts a shot in ways no dot can promise: the dots end where the shot's
-- centre would go under the surface, and a shot pulled under it shows none.
Launcher.PREVIEW_TIME, Launcher.PREVIEW_GAP, Launcher.PREVIEW_SMALLEST = 3, 0.2, 0.6

function Launcher.drawPreview(vx, vy)
    local x0, y0 = Launcher.restX + Launcher.pullX, Launcher.restY + Launcher.pullY
    local g = Level.data.worldGravity or 20
    local surface = type(objects.waterLevel) == "number" and -objects.waterLevel or math.huge
    if y0 > surface then return end
    local clear = Launcher.currentShot().radius + 0.3
    for step = 2, 12, 2 do
        local x, y = Launcher.pathAt(x0, y0, vx, vy, g, step)
        if y > surface then break end
        if Util.length(x - x0, y - y0) > clear then previewDot(x, y, 1.5) end
    end
    local last, gap = Launcher.PREVIEW_TIME, Launcher.PREVIEW_GAP
    local t = (g_sling_scope_animation * gap) % gap
    while t < last do
        local x, y = Launcher.pathAt(x0, y0, vx, vy, g, t * 30)
        if y > surface then break end
        previewDot(x, y, 1 - (1 - Launcher.PREVIEW_SMALLEST) * t / last)
        t = t + gap
    end
    Camera.worldState()
end

-- Lets go of the band without launching.
function Launcher.cancelAim()
    Launcher.aiming = false
    Launcher.waiting = false
    Launcher.setPull(0, 0, 0)
end

function Launcher.spawn(shot, x, y, vx, vy)
    Launcher.count = Launcher.count + 1
    local name = "shot" .. Launcher.count
    createCircle(name, shot.sprite, x, y, shot.radius, shot.density, 0.5, 0.3, true, 3)
    setColliderType(name, COLLIDER_VORP)
    objects.world[name].damageFactors = shot.factors
    setVelocity(name, vx, vy)
    Launcher.flying[#Launcher.flying + 1] = { name = name, shot = shot, age = 0, still = 0, wet = 0, hit = false }
    currentVorpName = name
    return name
end

function Launcher.launch()
    local shot = Launcher.currentShot()
    local vx, vy = Launcher.velocity()
    Level.shotIndex = Level.shotIndex + 1
    -- The host keeps the trails of the last two flights; the game shows
    -- only the last one's, so a new flight empties both.
    startNewTrajectory()
    startNewTrajectory()
    Launcher.spawn(shot, Launcher.restX + Launcher.pullX, Launcher.restY + Launcher.pullY, vx, vy)
    Sound.play("launch", 0.8)
    print("Shot launched at " .. string.format("%.1f, %.1f", vx, vy))
    Level.quietTime = 0
end

-- Room between a split piece and the lead at birth, in metres.
local SPLIT_GAP = 0.3

-- The first shot of a blue launch, still in the air, splits into three.
function Launcher.split()
    local lead = Launcher.flying[1]
    if not lead or not lead.shot.splits or lead.hit or lead.split then return end
    local vx, vy = getVelocity(lead.name)
    local mirror = objects.world[lead.name]
    if not vx or not mirror then return end
    local speed = Util.length(vx, vy)
    if speed <= 0 then return end
    lead.split = true
    -- Each piece starts beside the lead, clear of it, on the side it turns to,
    -- so that the three fly apart.
    local nx, ny = -vy / speed, vx / speed
    local apart = 2 * lead.shot.radius + SPLIT_GAP
    for _, turn in ipairs({ -0.22, 0.22 }) do
        local c, s = math.cos(turn), math.sin(turn)
        local side = turn < 0 and -1 or 1
        Launcher.spawn(lead.shot, mirror.x + side * nx * apart, mirror.y + side * ny * apart,
            vx * c - vy * s, vx * s + vy * c)
        Launcher.flying[#Launcher.flying].split = true
    end
    Effects.burst("sparks", 6, mirror.x, mirror.y, 0.5)
    Sound.play("stretch", 0.7)
end

-- Counts flight time and rest; a shot at rest, fallen off, rolled out of
-- sight or too old goes. One in the water bobs and is never at rest: it goes
-- (with a splash) as long after it came in as a shot lies still on the
-- ground before it goes.
function Launcher.updateFlight(dt)
    Launcher.trailClock = Launcher.trailClock + dt
    local trail = Launcher.trailClock >= 0.05
    if trail then Launcher.trailClock = 0 end
    local kept = {}
    for i, f in ipairs(Launcher.flying) do
        f.age = f.age + dt
        local mirror = objects.world[f.name]
        local vx, vy = getVelocity(f.name)
        local speed = vx and Util.length(vx, vy) or 0
        if speed < 0.4 then f.still = f.still + dt else f.still = 0 end
        if mirror and mirror.waterTimerIsActive == true then f.wet = f.wet + dt else f.wet = 0 end
        if mirror and trail and not f.hit and i == 1 then
            addToTrajectory(1, mirror.x * PX, mirror.y * PX)
        end
        local sunk = f.wet > Launcher.STILL
        local gone = not mirror or mirror.frozen == true or f.still > Launcher.STILL or f.age > 12
            or sunk or Camera.pastSides(mirror.x, f.shot.radius)
        if sunk then Effects.burst("waterSplashUp", 4, mirror.x, mirror.y, 2 * f.shot.radius) end
        if gone then
            removeObject(f.name)
            objects.world[f.name] = nil
        else
            kept[#kept + 1] = f
        end
    end
    Launcher.flying = kept
end

-- The first impact of a shot shows on it, in the trail and in the log.
function Launcher.markHit(name, other)
    for _, f in ipairs(Launcher.flying) do
        if f.name == name and not f.hit then
            f.hit = true
            print("Shot " .. name .. " hit " .. other)
            setSprite(name, f.shot.hitSprite)
            local mirror = objects.world[name]
            if mirror then addPuffToTrajectory(1, mirror.x * PX, mirror.y * PX) end
        end
    end
end

-- The launcher, the band and the shot waiting in it, in world pixels.
function Launcher.draw()
    Camera.worldState()
    res.drawSprite("LAUNCHER", Launcher.footX * PX, Launcher.footY * PX)
    local px, py = Launcher.restX + Launcher.pullX, Launcher.restY + Launcher.pullY
    local ready = Launcher.ready()
    local lx, ly = Camera.toScreen(Launcher.restX - 0.9, Launcher.restY)
    local rx, ry = Camera.toScreen(Launcher.restX + 0.9, Launcher.restY)
    local sx, sy = Camera.toScreen(px, py)
    local width = 8 * Camera.scale
    drawRubberband(lx, ly, sx, sy, width, "LAUNCHER_BAND")
    drawRubberband(rx, ry, sx, sy, width, "LAUNCHER_BAND")
    Camera.worldState()
    res.drawSprite("LAUNCHER_POUCH", px * PX, py * PX)
    -- The loaded shot sits in the pouch, in front of it.
    if ready then res.drawSprite(Launcher.currentShot().sprite, px * PX, py * PX) end
    if Launcher.aiming then
        local vx, vy = Launcher.velocity()
        Launcher.drawPreview(vx, vy)
    end
end

---------------------------------------------------------------------------
-- Level: loading, building the world, the complete and failed rules.
---------------------------------------------------------------------------
Level.index, Level.targetsLeft = 1, 0

function Level.load(index)
    local id = LEVELS[index]
    Level.index, Level.id = index, id
    objects.world = {}
    objects.joints = {}
    objects.waterLevel = nil
    deadBlocks = {}
    loadedObjects = nil
    setPhysicsEnabled(false)
    clearParticles()
    loadLevel("/levels/" .. id, "")
    local L = loadedObjects
    if type(L) ~= "table" then
        print("Level " .. id .. " could not be loaded")
        return false
    end
    Level.data = L
    Level.shots = L.shots
    Level.shotIndex = 1
    Level.result = nil
    Level.resultTime = 0
    Level.quietTime = 0
    Level.time = 0
    Level.targetsLeft = 0
    Level.clearedAt = 0
    Score.reset()
    Blocks.reset()

    objects.theme = L.theme
    objects.physicsToWorld = PX
    physicsToWorld = PX
    objects.waterLevel = L.waterLevel
    waterMaxBuoyancyDepth = 3
    setPhysicsSimulationScale(PX)
    setTheme(L.theme)
    setThemeForegroundOffsetY(0, L.groundLevel * PX - 4)
    setWorldGravity(0, L.worldGravity or 20)
    setLevelLimits(L.view.left - 10, -60, L.view.right + 10, 20)
    Camera.fit(L.view, L.groundLevel)

    -- The ground: a wide static slab whose top is the ground line, under
    -- water too (the water's fill hides whatever lies below that line).
    local floorY = L.groundLevel
    createBox("ground", "", (L.view.left + L.view.right) / 2, floorY + 2, (L.view.right - L.view.left) + 40, 4,
        0, 0.9, 0.05, true, false, 0)
    for _, entry in pairs(L.world) do
        if type(entry) == "table" then
            Blocks.create(entry)
            local def = blockTable.definitions[entry.definition]
            if def and def.target then Level.targetsLeft = Level.targetsLeft + 1 end
        end
    end
    Launcher.reset(L.launcher, L.groundLevel)
    setPhysicsEnabled(true)
    print("Level " .. id .. " started")
    return true
end

-- True when a block lies wholly past the left or right side of the level's
-- view (the camera always shows at least that much).
function Level.outOfBounds(mirror, info)
    local def, view = info.def, Level.data.view
    local r = def.radius or math.max(def.width or 0, def.height or 0) / 2
    return mirror.x + r < view.left or mirror.x - r > view.right
end

-- A block out of the level's bounds (or frozen by the host past its limits)
-- is out of play: it goes without points, and a target among them no longer
-- counts as left. The end comes once things settle, and a won level does not
-- wait more than a moment for a shot still rolling.
function Level.update(dt)
    Level.time = Level.time + dt
    timeSinceLevelStart = Level.time
    local fallen = {}
    for name, info in pairs(Blocks.info) do
        local mirror = objects.world[name]
        if mirror and (mirror.frozen == true or Level.outOfBounds(mirror, info)) then fallen[#fallen + 1] = name end
    end
    table.sort(fallen)
    for _, name in ipairs(fallen) do
        if Blocks.info[name].def.target then print("Target " .. name .. " left the level") end
        Blocks.destroy(name, false)
    end
    if Level.result then
        Level.resultTime = Level.resultTime + dt
        return
    end
    if hasMovingObjects then Level.quietTime = 0 else Level.quietTime = Level.quietTime + dt end
    local idle = #Launcher.flying == 0 and not Launcher.aiming
    local settled = idle and (Level.quietTime > 0.8 or Level.time > 60)
    if Level.targetsLeft <= 0 and not Launcher.aiming and (settled or Level.time - Level.clearedAt > 2.5) then
        Level.finish(true)
    elseif Level.shotIndex > #Level.shots and idle and Level.quietTime > 1.5 then
        Level.finish(false)
    end
end

function Level.finish(won)
    local unused = #Level.shots - Level.shotIndex + 1
    Level.result = { won = won, unused = unused, bonus = won and unused * 10000 or 0 }
    Level.resultTime = 0
    if won then
        scoreTable.blocks.score = Score.get() + Level.result.bonus
        local score = Score.get()
        Level.result.score = score
        -- Completing a level earns a star whatever the score.
        Level.result.stars = math.max(1, Score.stars(Level.id, score))
        Level.result.newBest = Save.record(Level.id, score, Level.result.stars)
        print("Level " .. Level.id .. " complete: score " .. score .. ", stars " .. Level.result.stars)
        Sound.play("victory", 1)
    else
        Level.result.stars = 0
        Level.result.score = Score.get()
        Level.result.targetsLeft = Level.targetsLeft
        print("Level " .. Level.id .. " lost")
        Sound.play("fail", 1)
    end
end

---------------------------------------------------------------------------
-- Screens: title, level selection, settings and the game itself.
---------------------------------------------------------------------------
local Screens = { current = nil, time = 0 }

function Screens.go(name, arg)
    print("Screen " .. name)
    Screens.current = Screens[name]
    Screens.time = 0
    Screens.current.enter(arg)
end

-- The frame's keys and click, before anything is drawn: each screen's act
-- checks them in its order, and what acts takes its input. A change of
-- screen (or of pause) does not end the frame's input: the screen now
-- current checks what is left, until a pass takes nothing.
function Screens.act()
    Input.taken = {}
    local takes
    repeat
        takes = Input.takes
        Screens.current.act()
    until Input.takes == takes
end

-- The sky of the theme in play (the day sky in the menus), stretched over
-- the whole window.
local SKIES = { dusk = "SKY_DUSK" }

local function drawSky()
    Util.screenState()
    local theme = Screens.current == Screens.play and objects.theme or nil
    res.drawSprite(SKIES[theme] or "SKY_DAY", 0, 0, "TOP", "LEFT", screenWidth, screenHeight)
end

local CLOUD_HEIGHT = 64
-- Where each cloud drifts, from the top of its band (0) to the bottom (1).
local CLOUD_ROWS = { 0, 0.7, 0.3, 1 }

-- The menus' scenery: drifting clouds over two bands of hills and the ground.
-- The clouds keep to the band of sky from top to bottom (window pixels) that
-- the screen leaves free of its white texts, which a cloud would hide.
local function drawMenuScenery(top, bottom)
    drawSky()
    local t = Screens.time
    local room = bottom - CLOUD_HEIGHT - top
    for i = 0, 3 do
        if room < 0 then break end
        local x = (i * 380 + t * (12 + i * 4)) % (screenWidth + 320) - 160
        res.drawSprite("CLOUD", x, top + room * CLOUD_ROWS[i + 1], "TOP", "LEFT")
    end
    local ground = screenHeight - 64
    for _, band in ipairs({ { "HILLS_FAR", 160, 0.3 }, { "HILLS_NEAR", 128, 0.6 } }) do
        local offset = (t * 8 * band[3]) % 512
        for x = -offset, screenWidth, 512 do
            res.drawSprite(band[1], x, ground - band[2] + 8, "TOP", "LEFT")
        end
    end
    for x = 0, screenWidth, 256 do
        res.drawSprite("GROUND", x, ground, "TOP", "LEFT")
    end
    -- The title's sparkles (and what is left of a level's bursts) drift
    -- behind the texts and buttons, on every screen they reach.
    drawMenuParticlesInAdvance()
    Util.screenState()
end

-- The menus' clear colour and particle scale; a level's theme sets its own
-- colour while it is drawn.
local function menuBackground()
    setBGColor(120, 184, 236)
    g_menu_particle_scale = 1
end

local function toggleFullScreen()
    Display.request(not isInFullScreenMode())
end

-- Title --------------------------------------------------------------------
Screens.title = {}

function Screens.title.enter()
    setPhysicsEnabled(false)
    menuBackground()
    local cx, cy = screenWidth / 2, screenHeight / 2
    Screens.title.buttons = {
        play = UI.button(cx, cy + 20, "menu.play"),
        settings = UI.button(cx, cy + 90, "menu.settings"),
        quit = UI.button(cx, cy + 160, "menu.quit"),
    }
end

function Screens.title.update(dt)
    local b = Screens.title.buttons
    if math.random() < dt * 3 then
        G.particles.addParticles("menuStars", 1, screenWidth / 2, screenHeight, screenWidth, 0, 0, false, true)
    end
    -- The clouds drift above the game's name.
    local nameTop = Text.band(screenHeight / 2 - 140, FONT_BIG)
    drawMenuScenery(24, nameTop - 8)
    Text.draw("title.name", screenWidth / 2, screenHeight / 2 - 140, FONT_BIG)
    Text.draw("title.tagline", screenWidth / 2, screenHeight / 2 - 85)
    for _, key in ipairs({ "play", "settings", "quit" }) do UI.drawButton(b[key]) end
end

function Screens.title.act()
    local b = Screens.title.buttons
    if UI.clicked(b.play) or Input.key("RETURN") then Screens.go("select")
    elseif UI.clicked(b.settings) then Screens.go("settings", "title")
    elseif UI.clicked(b.quit) or Input.key("ESCAPE") then requestExit() end
end

-- Level selection ----------------------------------------------------------
Screens.select = {}

function Screens.select.enter()
    setPhysicsEnabled(false)
    menuBackground()
    local cols, gap = 3, 110
    local tiles = {}
    for i = 1, #LEVELS do
        local col, row = (i - 1) % cols, math.floor((i - 1) / cols)
        local x = screenWidth / 2 + (col - (cols - 1) / 2) * gap
        local y = screenHeight / 2 - 40 + row * gap
        tiles[i] = { x = x - 36, y = y - 36, w = 72, h = 72, cx = x, cy = y }
    end
    Screens.select.tiles = tiles
    Screens.select.back = UI.button(screenWidth / 2, screenHeight - 70, "select.back")
    -- What the tiles show, for the log.
    local open, earned = 0, 0
    for i, id in ipairs(LEVELS) do
        local best, stars = Save.best(id)
        if Save.unlocked(i) then open = open + 1 end
        earned = earned + stars
        if highscores[id] then print(string.format("Level %s best: score %d, stars %d", id, best, stars)) end
    end
    print(string.format("Level selection: %d of %d levels open, %d stars", open, #LEVELS, earned))
end

local STAR_TOTAL_Y = 130

-- The stars earned of all there are, centred: "Stars: 6 / 18".
function Screens.select.drawStarTotal(earned, most)
    local gap, y = 8, STAR_TOTAL_Y
    local _, earnedWidth = Text.digits(earned, FONT)
    local _, mostWidth = Text.digits(most, FONT)
    local labelWidth, slashWidth = Text.width("label.stars"), Text.width("num.slash")
    local x = (screenWidth - (labelWidth + earnedWidth + slashWidth + mostWidth + 3 * gap)) / 2
    Text.draw("label.stars", x, y, FONT, "LEFT")
    x = x + labelWidth + gap
    Text.number(earned, x, y, FONT, "LEFT")
    x = x + earnedWidth + gap
    Text.draw("num.slash", x, y, FONT, "LEFT")
    Text.number(most, x + slashWidth + gap, y, FONT, "LEFT")
end

function Screens.select.update()
    local s = Screens.select
    -- The clouds drift below the star total, behind the tiles.
    local _, totalBottom = Text.band(STAR_TOTAL_Y, FONT)
    drawMenuScenery(totalBottom + 8, screenHeight / 2 + 40)
    Text.draw("select.title", screenWidth / 2, 70, FONT_BIG)
    local earned = 0
    for i, tile in ipairs(s.tiles) do
        local _, stars = Save.best(LEVELS[i])
        earned = earned + stars
        if Save.unlocked(i) then
            res.drawCompoSprite("LEVEL_STARS_" .. stars, tile.cx, tile.cy)
            Text.number(i, tile.cx, tile.cy - 6, FONT, "HCENTER")
        else
            res.drawCompoSprite("LEVEL_LOCKED", tile.cx, tile.cy)
        end
    end
    Screens.select.drawStarTotal(earned, 3 * #LEVELS)
    UI.drawButton(s.back)
end

function Screens.select.act()
    local s = Screens.select
    for i, tile in ipairs(s.tiles) do
        if Save.unlocked(i) and UI.clicked(tile) then return Screens.go("play", i) end
    end
    if UI.clicked(s.back) or Input.key("ESCAPE") then Screens.go("title") end
end

-- Settings -----------------------------------------------------------------
Screens.settings = {}

-- Between the labels and the slider's knob at 0, its leftmost.
local SETTINGS_LABEL_GAP = 8

function Screens.settings.enter(from)
    local s = Screens.settings
    s.from = from or "title"
    menuBackground()
    local cx, cy = screenWidth / 2, screenHeight / 2
    s.sound = UI.button(cx + 80, cy - 60, nil, "BUTTON_SOUND_ON")
    s.track = { x = cx - 20, y = cy + 10, w = 200, h = 24 }
    -- The labels of the sound switch and the slider start at cx - 120, or
    -- as far left as a language's longer label needs (drawn smaller only
    -- when even the window's margin leaves too little room).
    local knobLeft = s.track.x - res.getSpriteBounds("SLIDER_KNOB") / 2
    local widest = math.max(Text.width("settings.sound"), Text.width("settings.volume"))
    s.labelX = math.max(PANEL_MARGIN, math.min(cx - 120, knobLeft - SETTINGS_LABEL_GAP - widest))
    s.labelRoom = knobLeft - SETTINGS_LABEL_GAP - s.labelX
    s.fullscreen = UI.button(cx, cy + 90, "settings.fullscreen")
    s.back = UI.button(cx, cy + 170, "settings.back")
end

function Screens.settings.update()
    local s = Screens.settings
    local cx, cy = screenWidth / 2, screenHeight / 2
    -- The clouds drift between the title and the first line.
    local _, titleBottom = Text.band(80, FONT_BIG)
    local lineTop = Text.band(cy - 60, FONT)
    drawMenuScenery(titleBottom + 8, lineTop - 8)
    Text.draw("settings.title", screenWidth / 2, 80, FONT_BIG)
    Text.fit("settings.sound", s.labelX, cy - 60, s.labelRoom, FONT, "LEFT")
    s.sound.icon = settings.audioEnabled and "BUTTON_SOUND_ON" or "BUTTON_SOUND_OFF"
    UI.drawButton(s.sound)
    Text.fit("settings.volume", s.labelX, cy + 22, s.labelRoom, FONT, "LEFT")
    res.drawSprite("SLIDER_TRACK", s.track.x + 100, s.track.y + 12)
    res.drawSprite("SLIDER_KNOB", s.track.x + settings.volume * 200, s.track.y + 12)
    Text.number(settings.volume * 100, s.track.x + 230, s.track.y + 12, FONT, "LEFT")
    UI.drawButton(s.fullscreen)
    Text.draw(isInFullScreenMode() and "settings.on" or "settings.off", s.fullscreen.x + s.fullscreen.w + 20, s.fullscreen.cy, FONT, "LEFT")
    UI.drawButton(s.back)
    Text.draw("settings.keys", cx, screenHeight - 40)
    if (Input.down or Input.pressed) and Util.inRect(Input.x, Input.y, s.track) then
        Sound.setVolume((Input.x - s.track.x) / s.track.w)
    end
end

function Screens.settings.act()
    local s = Screens.settings
    if UI.clicked(s.sound) then Sound.setEnabled(not settings.audioEnabled) end
    if UI.clicked(s.fullscreen) or Input.key("F") then toggleFullScreen() end
    if UI.clicked(s.back) or Input.key("ESCAPE") then Screens.go(s.from) end
end

-- Playing ------------------------------------------------------------------
Screens.play = {}

-- The pause panel, centred.
local PAUSE_W, PAUSE_H = 400, 340

function Screens.play.enter(index)
    local p = Screens.play
    if index then
        p.paused = false
        if not Level.load(index) then Screens.go("select") return end
    end
    p.pauseButton = UI.button(screenWidth - 50, 46, nil, "BUTTON_PAUSE")
    local cx, cy = screenWidth / 2, screenHeight / 2
    p.menu = {
        resume = UI.button(cx, cy - 40, "pause.resume"),
        restart = UI.button(cx, cy + 30, "pause.restart"),
        levels = UI.button(cx, cy + 100, "pause.menu"),
    }
    -- The sound switch in the panel's top right corner, a margin inside it.
    p.menu.sound = UI.button(cx + PAUSE_W / 2 - PANEL_MARGIN - 32, cy - 110, nil, "BUTTON_SOUND_ON")
    p.done = {
        next = UI.button(cx + 90, cy + 130, nil, "BUTTON_NEXT"),
        retry = UI.button(cx, cy + 130, nil, "BUTTON_RESTART"),
        levels = UI.button(cx - 90, cy + 130, nil, "BUTTON_MENU"),
    }
end

function Screens.play.setPaused(on)
    Screens.play.paused = on
    setPhysicsEnabled(not on)
    Launcher.cancelAim()
end

function Screens.play.drawWorld()
    drawSky()
    drawBackgroundNative()
    drawGameNative()
    Launcher.draw()
    drawForegroundNative()
    g_menu_particle_scale = Camera.scale
    drawMenuParticlesInAdvance()
    Util.screenState()
    Score.drawPopups()
end

-- Below the shots still to come (their row at y = 100, 40 high at most).
local HINT_Y, HINT_GAP = 144, 28
-- Between a label and its number.
local LABEL_GAP = 8

function Screens.play.drawHud()
    Util.screenState()
    Text.draw("label.score", 24, 34, FONT, "LEFT")
    Text.number(Score.get(), 24 + Text.width("label.score") + LABEL_GAP, 34, FONT, "LEFT")
    Text.draw("label.best", 24, 62, FONT, "LEFT")
    Text.number(Save.best(Level.id), 24 + Text.width("label.best") + LABEL_GAP, 62, FONT, "LEFT")
    -- "Level 3" centred, a word's gap between the two as after the score.
    local labelWidth = Text.width("label.level")
    local _, numberWidth = Text.digits(Level.index, FONT)
    local levelX = (screenWidth - (labelWidth + LABEL_GAP + numberWidth)) / 2
    Text.draw("label.level", levelX, 34, FONT, "LEFT")
    Text.number(Level.index, levelX + labelWidth + LABEL_GAP, 34, FONT, "LEFT")
    -- The shots still to come, the next one first.
    for i = Level.shotIndex, #Level.shots do
        local shot = blockTable.shots[Level.shots[i]]
        res.drawSprite(shot.sprite, 36 + (i - Level.shotIndex) * 40, 100)
    end
    -- The hints, a line each below the row of shots, as wide as the window
    -- allows.
    local room = screenWidth - 2 * PANEL_MARGIN
    if Level.time < 6 and Level.index == 1 then Text.fit("hud.help", screenWidth / 2, HINT_Y, room) end
    if Level.shots[Level.shotIndex] == "blue" and Launcher.ready() then
        Text.fit("hud.help.split", screenWidth / 2, HINT_Y + HINT_GAP, room)
    end
    UI.drawButton(Screens.play.pauseButton)
end

function Screens.play.drawPause()
    local p = Screens.play
    local cx, cy = screenWidth / 2, screenHeight / 2
    UI.panel(cx - PAUSE_W / 2, cy - PAUSE_H / 2, PAUSE_W, PAUSE_H)
    -- The title, centred, keeps clear of the sound switch.
    Text.fit("pause.title", cx, cy - 110, 2 * (p.menu.sound.x - 16 - cx), FONT_BIG)
    p.menu.sound.icon = settings.audioEnabled and "BUTTON_SOUND_ON" or "BUTTON_SOUND_OFF"
    for _, key in ipairs({ "resume", "restart", "levels", "sound" }) do UI.drawButton(p.menu[key]) end
end

function Screens.play.drawResult()
    local p, r = Screens.play, Level.result
    local cx, cy = screenWidth / 2, screenHeight / 2
    local w = 400
    UI.panel(cx - w / 2, cy - 180, w, 360)
    local room = w - 2 * PANEL_MARGIN
    Text.fit(r.won and "complete.title" or "complete.failed", cx, cy - 135, room, FONT_BIG)
    if r.won then
        -- Stars come one by one.
        local shown = math.min(r.stars, math.floor(Level.resultTime / 0.4))
        if shown > (r.shownStars or 0) then Sound.play("star", 0.8) end
        r.shownStars = shown
        UI.stars(shown, cx, cy - 72, 64)
        Text.fit("complete.score", cx, cy - 24, room)
        -- The score counts up over the first second.
        local shownScore = r.score * math.min(1, Level.resultTime)
        Text.number(shownScore, cx, cy + 12, FONT_BIG, "HCENTER")
        if r.newBest then Text.fit("complete.newbest", cx, cy + 50, room) end
        -- Above the buttons, which start at cy + 98.
        if Level.index >= #LEVELS then Text.fit("complete.all", cx, cy + 76, room) end
    else
        -- What was scored, and what still stands.
        Text.fit("complete.score", cx, cy - 72, room)
        Text.number(r.score, cx, cy - 36, FONT_BIG, "HCENTER")
        Text.fit("complete.targets", cx, cy + 8, room)
        Text.number(r.targetsLeft, cx, cy + 44, FONT_BIG, "HCENTER")
    end
    if Screens.play.placeDone() then UI.drawButton(p.done.next) end
    UI.drawButton(p.done.retry)
    UI.drawButton(p.done.levels)
end

-- Levels, Retry and Next 90 apart, centred on the panel: without Next
-- (lost, or the last level) the other two close up. True with Next.
function Screens.play.placeDone()
    local p, cx = Screens.play, screenWidth / 2
    local withNext = Level.result.won and Level.index < #LEVELS
    local left = withNext and cx - 90 or cx - 45
    UI.place(p.done.levels, left)
    UI.place(p.done.retry, left + 90)
    UI.place(p.done.next, left + 180)
    return withNext
end

function Screens.play.act()
    local p = Screens.play
    if Input.key("F") then toggleFullScreen() end
    if Level.result then
        if Screens.play.placeDone() and (UI.clicked(p.done.next) or Input.key("RETURN")) then
            Screens.go("play", Level.index + 1)
        elseif UI.clicked(p.done.retry) or Input.key("R") then
            Screens.go("play", Level.index)
        elseif UI.clicked(p.done.levels) or Input.key("ESCAPE") then
            Screens.go("select")
        end
    elseif p.paused then
        if UI.clicked(p.menu.resume) or Input.key("SPACE") or Input.key("P") or Input.key("ESCAPE") then
            Screens.play.setPaused(false)
        elseif UI.clicked(p.menu.restart) or Input.key("R") then
            Screens.go("play", Level.index)
        elseif UI.clicked(p.menu.levels) then
            Screens.go("select")
        elseif UI.clicked(p.menu.sound) then
            Sound.setEnabled(not settings.audioEnabled)
        end
    elseif UI.clicked(p.pauseButton) or Input.key("SPACE") or Input.key("P") or Input.key("ESCAPE") then
        Screens.play.setPaused(true)
    elseif Input.key("R") then
        Screens.go("play", Level.index)
    end
end

function Screens.play.update(dt)
    local p = Screens.play
    if Level.result then
        Level.update(dt)
        Screens.play.drawWorld()
        Screens.play.drawResult()
        return
    end
    if p.paused then
        Screens.play.drawWorld()
        Screens.play.drawPause()
        return
    end
    if not UI.hover(p.pauseButton) then
        if Input.pressed and not Launcher.ready() then Launcher.split() end
        Launcher.updateAim()
    end
    g_sling_scope_animation = (Level.time * 1.5) % 1
    Launcher.updateFlight(dt)
    Score.updatePopups(dt)
    Level.update(dt)
    Screens.play.drawWorld()
    Screens.play.drawHud()
end

---------------------------------------------------------------------------
-- Assets
---------------------------------------------------------------------------
local Assets = {}

function Assets.load()
    for _, sheet in ipairs({ "blocks", "game", "ui", "theme" }) do
        res.createSpriteSheet(imagePath .. "/" .. sheet .. ".dat")
    end
    res.createCompoSpriteSet(imagePath .. "/composites.dat")
    res.createBitmapFont(FONT)
    res.createBitmapFont(FONT_BIG)
    res.createTextGroupSet(TEXTS)
    local locale = Text.locale()
    res.loadLocale(TEXTS, locale)
    res.useLocale(locale)
    res.useFont(FONT)
    loadParticleFile()
    Sound.load()
end

---------------------------------------------------------------------------
-- Callbacks of the host
---------------------------------------------------------------------------
g_safeToQuit = true
deadBlocks = {}
objects.world = {}
currentVorpName = ""
rubberBandPos = { x = 0, y = 0 }
g_sling_scope_animation = 0
physicsToWorld = PX
timeSinceLevelStart = 0
local sessionStart = 0

-- Right after this script has run: defaults for what the saves lack.
function updateValues()
    Save.defaults()
end

-- Once at start-up, after blocks.lua has been read.
function createStartUpAssets()
    Assets.load()
    Display.request(settings.fullscreen)
    sessionStart = getGameTimer()
    local scores = 0
    for _ in pairs(highscores) do scores = scores + 1 end
    print(string.format("Saves read: sound %s, volume %d%%, full screen %s, session %d, %d high scores",
        settings.audioEnabled and "on" or "off", math.floor(settings.volume * 100 + 0.5),
        settings.fullscreen and "on" or "off", bi_data.sessions, scores))
    Screens.go("title")
end

local layoutWidth, layoutHeight = 0, 0

function update(dt)
    Screens.time = Screens.time + dt
    -- A window that changed size lays the screens out anew.
    if screenWidth ~= layoutWidth or screenHeight ~= layoutHeight then
        layoutWidth, layoutHeight = screenWidth, screenHeight
        print(string.format("Layout for %dx%d", screenWidth, screenHeight))
        resolutionChanged(screenWidth, screenHeight)
    end
    Sound.clock = Sound.clock + dt
    Display.follow()
    Input.update()
    Screens.act()
    Screens.current.update(dt)
    UI.cursor(Screens.current == Screens.play and Launcher.aiming)
end

function applyForcesAtPhysicsStep()
    Rolling.step()
end

function clearLuaForceFunctions()
end

-- After every physics step: the blocks whose strength ran out go.
function removeBlocks()
    local names = {}
    for name in pairs(deadBlocks) do names[#names + 1] = name end
    Util.clear(deadBlocks)
    for _, name in ipairs(names) do
        if Blocks.info[name] then
            Blocks.destroy(name, true)
        end
    end
end

-- A shot met something: sounds, chips and points for the damage dealt.
function vorpCollision(vorpName, otherName, damage, dealt)
    Launcher.markHit(vorpName, otherName)
    local info = Blocks.info[otherName]
    if not info then return end
    local mirror = objects.world[otherName]
    Sound.play(info.mat.hitSound, damage / 20)
    if dealt > 0 then
        Score.add(math.floor(dealt) * 10)
        Blocks.refresh(otherName)
        if mirror then
            Effects.burst(info.mat.particles, 3, mirror.x, mirror.y, 0.8)
        end
    end
end

-- Two blocks met; the host has already taken the damage off both.
function blockCollision(nameA, nameB, impulse, hit)
    if not hit or impulse < 0.8 then return end
    local info = Blocks.info[nameA] or Blocks.info[nameB]
    if info then Sound.play(info.mat.hitSound, impulse / 8) end
    Blocks.refresh(nameA)
    Blocks.refresh(nameB)
end

function playWaterSplash(isBullet)
    Sound.play("splash", isBullet and 0.9 or 0.5)
end

function gamePaused()
    if Screens.current == Screens.play and not Screens.play.paused and not Level.result then
        Screens.play.setPaused(true)
    end
end

function gameResumed()
end

function resolutionChanged(width, height)
    local _ = width + height
    if Screens.current == Screens.play then
        Screens.play.enter()
        if Level.data then Camera.fit(Level.data.view, Level.data.groundLevel) end
    elseif Screens.current then
        Screens.current.enter(Screens.current.from)
    end
end

-- At exit, before the settings and statistics are saved.
function calculatePlaytime()
    local now = getGameTimer()
    bi_data.playTime = bi_data.playTime + (now - sessionStart)
    sessionStart = now
end

function notifyEventManager(name, table)
    local _ = table
    print("Event " .. tostring(name))
end

-- Services this platform does not offer.
function setInstalledApps(names, timeToLive, reply)
    local _ = names, timeToLive, reply
end

function setInstalledAppsOffline(names)
    local _ = names
end

-- One asset profile for every load group.
function selectAssetProfile(group)
    local _ = group
    return "default"
end

function loadLoadList(profile)
    loadlist = loadlist or {}
    loadlist[profile] = loadlist[profile] or {}
end
