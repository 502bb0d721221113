/*
 * Turns an alert type into button titles, has a presenter show them and maps the pressed index
 * back to a result code. BUTTON_SETS drives both directions, so an index means the same button in
 * the title list and in the table. The presenter is the process-wide one if set, else the box's
 * own implementation.
 */
#include "pf/AlertBox.h"

#include "pf/AlertBoxListener.h"
#include "platform/MessageBox.h"

namespace pf
{

namespace
{

struct Button
{
    const char* title;
    int result;
};

// Slots past count hold a null title, so loops must stop at count.
struct ButtonSet
{
    Button buttons[3];
    int count;
};

// By type; the first button added is the default.
const ButtonSet BUTTON_SETS[] = {
    {{{"Ok", AlertBox::RESULT_OK}}, 1},
    {{{"Ok", AlertBox::RESULT_OK}, {"Cancel", AlertBox::RESULT_CANCEL}}, 2},
    {{{"Abort", AlertBox::RESULT_ABORT}, {"Retry", AlertBox::RESULT_RETRY}, {"Ignore", AlertBox::RESULT_IGNORE}}, 3},
    {{{"Yes", AlertBox::RESULT_YES}, {"No", AlertBox::RESULT_NO}}, 2},
    {{{"Retry", AlertBox::RESULT_RETRY}, {"Cancel", AlertBox::RESULT_CANCEL}}, 2},
};

// The type is the row index, so the table must keep the order of the Type enum: 4 gives Retry and
// Cancel, while -1 or 5 gives null.
const ButtonSet* buttonSet(int type)
{
    if (type < 0 || type >= int(sizeof(BUTTON_SETS) / sizeof(BUTTON_SETS[0])))
        return nullptr;
    return &BUTTON_SETS[type];
}

} // namespace

// The platform's box: an SDL message box. The "Cancel" or "No" button answers
// Escape; the platform's default button is titled "OK".
class AlertBox::AlertBoxImpl : public lang::Object, public AlertBox::Presenter
{
public:
    int present(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) override
    {
        if (buttons.empty())
            return platform::MessageBox::show(title, text, {"OK"}, 0);
        // Stays -1 when no title matches, as with Abort, Retry, Ignore; Yes, No gives 1.
        int escape = -1;
        for (int i = 0; i < int(buttons.size()); ++i)
            if (buttons[i] == "Cancel" || buttons[i] == "No")
                escape = i;
        return platform::MessageBox::show(title, text, buttons, escape);
    }
};

AlertBox::Presenter* AlertBox::sm_presenter = nullptr;

AlertBox::AlertBox() : m_impl(new AlertBoxImpl) {}

AlertBox::~AlertBox() {}

std::vector<std::string> AlertBox::buttonsOf(int type)
{
    std::vector<std::string> titles;
    if (const ButtonSet* set = buttonSet(type))
        for (int i = 0; i < set->count; ++i)
            titles.push_back(set->buttons[i].title);
    return titles;
}

int AlertBox::show(const std::string& title, const std::string& text, int type, AlertBoxListener* listener)
{
    Presenter* presenter = sm_presenter ? sm_presenter : static_cast<Presenter*>(m_impl.get());
    const int pressed = presenter->present(title, text, buttonsOf(type));
    int result = RESULT_OK;
    // An index outside the set, such as -1, falls back to button 0, which for type 3 means
    // RESULT_YES. An unknown type has no set and keeps RESULT_OK.
    if (const ButtonSet* set = buttonSet(type))
        result = set->buttons[pressed > 0 && pressed < set->count ? pressed : 0].result;
    if (listener)
        listener->onAlertBoxClosed(this, result);
    return result;
}

void AlertBox::setPresenter(Presenter* presenter)
{
    sm_presenter = presenter;
}

} // namespace pf
