#pragma once

#include "lang/Ptr.h"

#include <string>

namespace framework
{
class App;
}
namespace game
{
class Resources;
}
namespace pf
{
class Accelerometer;
}

// The scripts' view of the device: the window and the mouse (through the
// application's operating-system interface), the device's names, the program
// launcher, the locale of the texts, the audio output's clip limits and the
// accelerometer with its filtered x value.
class Device
{
public:
    // app must outlive this; resources may be null (no locale is chosen and no
    // limit set then).
    // accelerometerX receives the filtered sensor value.
    Device(framework::App* app, game::Resources* resources, float& accelerometerX);
    ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void setGameOn(bool on);
    void captureMouse(bool on);
    bool isMouseCaptured();
    void setFullScreenMode(bool on);
    bool isInFullScreenMode();
    void setResolution(float width, float height);
    bool setMousePosition(int x, int y);
    std::string getClipboardText();
    // Uses the first preferred language the basic texts have, else "en_EN".
    void getCurrentLocale();
    std::string getOSName();
    std::string getOSVersion();
    std::string getModel();
    std::string getManufacturer();
    bool openProgram(const std::string& program);
    bool canOpenProgram(const std::string& program);
    void setChannelCountLimit(int track, int limit);
    // After a video: frames and audio start again.
    void videoEnded();

    // Makes the sensor facade; until then the accelerometer natives must not
    // run.
    void createAccelerometer();
    // Starts or stops the sensor; the filtered value starts again from 0.
    void setAccelerometerActive(bool on);
    bool isAccelerometerActive() const { return m_accelerometerActive; }
    // The frame's step while the sensor is on: x = 0.2 * sensor x + 0.8 * x.
    void filterAccelerometer();

private:
    framework::App* m_app;
    game::Resources* m_resources;
    lang::Ptr<pf::Accelerometer> m_accelerometer;
    bool m_accelerometerActive = false;
    float& m_accelerometerX;
};
