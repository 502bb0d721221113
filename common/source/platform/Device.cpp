/*
 * Most calls go straight through to the application's operating-system interface or to a platform
 * facade made for that one call. The accelerometer is the part with state: once created it is
 * switched on and off, and a step per frame blends its reading into a float that belongs to the
 * caller. Locale and audio calls go to the resource manager and do nothing without one.
 */
#include "platform/Device.h"

#include "HostNumbers.h"
#include "audio/AudioOutput.h"
#include "framework/App.h"
#include "framework/OSInterface.h"
#include "game/Resources.h"
#include "game/TextGroupSet.h"
#include "pf/Accelerometer.h"
#include "pf/DeviceInfo.h"
#include "pf/Launcher.h"
#include "pf/Locale.h"

#include <algorithm>
#include <vector>

Device::Device(framework::App* app, game::Resources* resources, float& accelerometerX)
    : m_app(app), m_resources(resources), m_accelerometerX(accelerometerX)
{
}

Device::~Device() = default;

// --- Window and mouse -------------------------------------------------------------

void Device::setGameOn(bool on) { m_app->getOSInterface()->allowSleep(!on); }

void Device::captureMouse(bool on) { m_app->getOSInterface()->captureMouse(on); }

bool Device::isMouseCaptured() { return m_app->getOSInterface()->isMouseCaptured(); }

void Device::setFullScreenMode(bool on) { m_app->getOSInterface()->setFullscreen(on); }

bool Device::isInFullScreenMode() { return m_app->getOSInterface()->isFullscreen(); }

void Device::setResolution(float width, float height)
{
    // Fractions are cut off, so 1023.9 asks for 1023.
    m_app->getOSInterface()->setResolution(truncateToInt(width), truncateToInt(height));
}

bool Device::setMousePosition(int x, int y) { return m_app->getOSInterface()->setMousePosition(x, y); }

std::string Device::getClipboardText() { return ""; }

// --- Accelerometer ----------------------------------------------------------------

void Device::createAccelerometer() { m_accelerometer = new pf::Accelerometer(); }

void Device::setAccelerometerActive(bool on)
{
    // The sensor object is used unchecked here, so createAccelerometer has to come first.
    if (on)
        m_accelerometer->start();
    else
        m_accelerometer->stop();
    m_accelerometerActive = on;
    // Clears the blend on both switches, so a value from an earlier run does not leak into the
    // next one.
    m_accelerometerX = 0.0f;
}

void Device::filterAccelerometer()
{
    if (m_accelerometerActive && m_accelerometer) {
        // A low-pass filter: from 0, a steady reading of 1 gives 0.2, then 0.36, then 0.488,
        // closing in on 1. A larger first factor would follow the sensor faster but pass more
        // jitter.
        const float fresh = float(0.2 * double(m_accelerometer->getDataFiltered().x));
        m_accelerometerX = fresh + 0.8f * m_accelerometerX;
    }
}

// --- Locale, device, programs, audio ------------------------------------------------

void Device::getCurrentLocale()
{
    const char* const SET = "TEXTS_BASIC";
    game::TextGroupSet* texts = m_resources ? m_resources->getTextGroupSet(SET) : nullptr;
    if (!texts)
        return;
    const std::vector<std::string>& available = texts->getLocales();
    // Stands when no preferred language matches, without a check that the set has it.
    std::string chosen = "en_EN";
    for (const std::string& language : lang::Ptr<pf::Locale>(new pf::Locale())->getPreferedLanguages()) {
        // The order of preference decides, not the order of the set: with fr_FR, de_DE preferred
        // and en_EN, de_DE available, de_DE is chosen.
        if (std::find(available.begin(), available.end(), language) != available.end()) {
            chosen = language;
            break;
        }
    }
    // The chosen locale is loaded into the set before the resource manager is switched to it.
    m_resources->loadLocale(SET, chosen);
    m_resources->useLocale(chosen);
}

std::string Device::getOSName() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getOSName(); }

std::string Device::getOSVersion() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getOSVersion(); }

std::string Device::getModel() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getModel(); }

std::string Device::getManufacturer() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo())->getManufacturer(); }

bool Device::openProgram(const std::string& program)
{
    return lang::Ptr<pf::Launcher>(new pf::Launcher())->openProgram(program);
}

bool Device::canOpenProgram(const std::string& program)
{
    return lang::Ptr<pf::Launcher>(new pf::Launcher())->canOpenProgram(program);
}

void Device::setChannelCountLimit(int track, int limit)
{
    audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr;
    if (output)
        output->setClipCountLimit(track, limit);
}

void Device::videoEnded()
{
    m_app->getOSInterface()->startUpdate();
    m_app->activateAudio(true);
}
