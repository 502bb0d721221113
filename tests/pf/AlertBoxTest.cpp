/*
 * Runs pf::AlertBox against a fake presenter, so no real box opens. The fixture installs the
 * presenter before each test and takes it out afterwards. A test sets the index of the button to
 * press, calls show, and compares the returned result with the table, while the fake keeps the
 * title, text and buttons it was handed.
 */
#include "pf/AlertBox.h"
#include "pf/AlertBoxListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Buttons = std::vector<std::string>;

// Stands in for the platform's message box: records what it was asked to
// show and presses a chosen button.
class FakePresenter : public pf::AlertBox::Presenter
{
public:
    int press = 0;
    std::string title, text;
    Buttons buttons;
    int calls = 0;

    int present(const std::string& t, const std::string& x, const Buttons& b) override
    {
        ++calls;
        title = t;
        text = x;
        buttons = b;
        return press;
    }
};

class RecordingListener : public pf::AlertBoxListener
{
public:
    pf::AlertBox* box = nullptr;
    // No expected result is -1, so a listener that was never called cannot pass for one that was.
    int result = -1;
    int calls = 0;

    void onAlertBoxClosed(pf::AlertBox* b, int r) override
    {
        ++calls;
        box = b;
        result = r;
    }
};

class AlertBoxTest : public ::testing::Test
{
protected:
    FakePresenter presenter;
    void SetUp() override { pf::AlertBox::setPresenter(&presenter); }
    // The presenter is a member of the fixture and dies with it, so the static pointer must not
    // outlive the test.
    void TearDown() override { pf::AlertBox::setPresenter(nullptr); }
};

TEST_F(AlertBoxTest, TypeGivesButtonsAndPressedButtonGivesResult)
{
    struct Case
    {
        int type;
        Buttons buttons;
        std::vector<int> results; // by pressed index
    };
    // The result belongs to the button's meaning, not to its position: Cancel gives 2 both after
    // Ok and after Retry, and Retry gives 4 as second or first button. Types outside 0 to 4 hand
    // over no buttons and give 1, the same as Ok.
    const Case cases[] = {
        {0, {"Ok"}, {1}},
        {1, {"Ok", "Cancel"}, {1, 2}},
        {2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}},
        {3, {"Yes", "No"}, {6, 7}},
        {4, {"Retry", "Cancel"}, {4, 2}},
        {5, {}, {1}},
        {9, {}, {1}},
        {-1, {}, {1}},
    };
    for (const Case& c : cases) {
        for (int pressed = 0; pressed < int(c.results.size()); ++pressed) {
            presenter.press = pressed;
            pf::AlertBox box;
            EXPECT_EQ(box.show("Title", "Text", c.type, nullptr), c.results[pressed]) << c.type << " " << pressed;
            EXPECT_EQ(presenter.buttons, c.buttons) << c.type;
        }
    }
}

TEST_F(AlertBoxTest, TitleAndTextReachTheBox)
{
    pf::AlertBox box;
    EXPECT_EQ(box.show("Error!", "line one\nline two", 0, nullptr), 1);
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.title, "Error!");
    EXPECT_EQ(presenter.text, "line one\nline two");
}

TEST_F(AlertBoxTest, ListenerIsToldTheBoxAndTheResult)
{
    RecordingListener listener;
    pf::AlertBox box;
    // Index 1 of type 3 is No, hence 7.
    presenter.press = 1;
    EXPECT_EQ(box.show("t", "x", 3, &listener), 7);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.box, &box);
    EXPECT_EQ(listener.result, 7);
}

TEST_F(AlertBoxTest, BoxThatCouldNotBeShownAnswersItsFirstButton)
{
    // Each answer lies outside both button lists: -1 is below the first index, and 3 is just past
    // the last index of Abort, Retry, Ignore. The result falls back to index 0, Abort for type 2
    // and Yes for type 3.
    for (int answer : {-1, 3, 100}) {
        presenter.press = answer;
        pf::AlertBox box;
        EXPECT_EQ(box.show("t", "x", 2, nullptr), pf::AlertBox::RESULT_ABORT) << answer;
        EXPECT_EQ(box.show("t", "x", 3, nullptr), pf::AlertBox::RESULT_YES) << answer;
    }
}

TEST(AlertBoxSupportTest, Supported)
{
    EXPECT_TRUE(pf::AlertBox::isSupported());
}

} // namespace
