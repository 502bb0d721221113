#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf
{

class AlertBoxListener;

// A modal message box with a fixed set of buttons per type.
class AlertBox : public lang::Object
{
public:
    // Button sets: TYPE_OK "Ok"; TYPE_OKCANCEL "Ok", "Cancel"; TYPE_ABORTRETRYIGNORE
    // "Abort", "Retry", "Ignore"; TYPE_YESNO "Yes", "No"; TYPE_RETRYCANCEL
    // "Retry", "Cancel". Any other type shows the platform's single default
    // button and answers RESULT_OK.
    enum Type
    {
        TYPE_OK = 0,
        TYPE_OKCANCEL = 1,
        TYPE_ABORTRETRYIGNORE = 2,
        TYPE_YESNO = 3,
        TYPE_RETRYCANCEL = 4
    };

    enum Result
    {
        RESULT_OK = 1,
        RESULT_CANCEL = 2,
        RESULT_ABORT = 3,
        RESULT_RETRY = 4,
        RESULT_IGNORE = 5,
        RESULT_YES = 6,
        RESULT_NO = 7
    };

    // What puts the box on screen: shows title and text with the buttons in
    // order (the first the default; empty for the platform's default button)
    // and returns the index of the pressed one, or -1 when nothing could be
    // shown (the box then answers as if its first button was pressed).
    class Presenter
    {
    public:
        virtual int present(const std::string& title, const std::string& text,
                            const std::vector<std::string>& buttons) = 0;

    protected:
        ~Presenter() = default;
    };

    class AlertBoxImpl;

    AlertBox();
    ~AlertBox() override;

    // Blocks until a button is pressed, then tells the listener, if any, and
    // returns the result. Use it on the main thread (or the thread that runs
    // the window's events).
    int show(const std::string& title, const std::string& text, int type, AlertBoxListener* listener);

    static bool isSupported() { return true; }

    // The buttons of a type, in order.
    static std::vector<std::string> buttonsOf(int type);

    // Replaces the platform's message box (for a shell with its own, and for
    // tests); null restores it. The presenter is not owned.
    static void setPresenter(Presenter* presenter);

private:
    lang::Ptr<AlertBoxImpl> m_impl;

    static Presenter* sm_presenter;
};

} // namespace pf
