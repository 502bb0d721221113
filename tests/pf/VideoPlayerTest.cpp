// The video player: its playlist rules over a scripted platform half, and the
// facade's platform half over a fake movie screen (this platform has none).
// The lifetime cases (the delegate across dismissals and the player's end, a
// listener dropping the player mid-announcement) matter most under the
// sanitizer build.
#include "pf/VideoPlayer.h"

#include "lang/Ptr.h"
#include "pf/MovieScreen.h"
#include "pf/VideoPlayerDelegate.h"
#include "pf/VideoPlayerImplBase.h"
#include "pf/VideoPlayerListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using Item = pf::VideoPlayerPlayListItem;
using Journal = std::vector<std::string>;

// Cuts off the fraction to keep journal lines short, so 3.f becomes "3". The end reason goes
// through here too, as an enum that converts to a number, and PLAYBACK_ENDED is written as "0".
std::string number(float value)
{
    return std::to_string(static_cast<int>(value));
}

// Writes what it hears into the shared journal.
class Recorder : public pf::VideoPlayerListener
{
public:
    // The name is put in front of each line, which tells recorders apart when several write to one
    // journal. The journal is held by reference and must outlive the recorder.
    Recorder(Journal& journal, const std::string& name = "") : m_journal(journal), m_name(name) {}

    void onVideoPreparing(pf::VideoPlayer& player, Item item) override { note(player, "preparing " + item.path); }
    void onVideoStarted(pf::VideoPlayer& player, Item item) override { note(player, "started " + item.path); }
    void onVideoCancelled(pf::VideoPlayer& player) override { note(player, "cancelled"); }
    void onVideoEnded(pf::VideoPlayer& player, Item item, PlaybackEndReason reason, float a, float b) override
    {
        note(player, "ended " + item.path + " " + number(reason) + " " + number(a) + " " + number(b));
        // The hook comes last because it may destroy the player or another recorder, and nothing
        // after it in this method touches either.
        if (onEnded)
            onEnded();
    }
    void onVideoPlaylistEnded(pf::VideoPlayer& player, std::vector<Item> items) override
    {
        std::string text = "playlistEnded";
        for (const Item& item : items)
            text += " " + item.path;
        note(player, text);
    }

    // Runs after each end is noted.
    std::function<void()> onEnded;
    // The player every announcement must name, when set.
    pf::VideoPlayer* expected = nullptr;

private:
    Journal& m_journal;
    std::string m_name;

    void note(pf::VideoPlayer& player, const std::string& text)
    {
        // Compares addresses only. Tests that have no single player to expect leave this null.
        if (expected) {
            EXPECT_EQ(&player, expected) << text;
        }
        m_journal.push_back(m_name + text);
    }
};

// A platform half that plays whatever is not listed as unplayable and
// notes each call.
class ScriptedHalf : public pf::VideoPlayerImplBase
{
public:
    ScriptedHalf(pf::VideoPlayer* owner, Journal& journal) : pf::VideoPlayerImplBase(owner), m_journal(journal) {}

    bool play(const std::string& path, bool isType2) override
    {
        // The attempt is noted before the answer is worked out, so a failed play shows in the
        // journal as well. Items of type 2 arrive with the flag set and read "file", while types
        // such as 5 or 7 read "other".
        m_journal.push_back("play " + path + (isType2 ? " file" : " other"));
        return !unplayable.count(path);
    }
    void show() override { m_journal.push_back("show"); }
    void hide() override { m_journal.push_back("hide"); }
    void close() override { m_journal.push_back("close"); }

    std::set<std::string> unplayable;

private:
    Journal& m_journal;
};

// Drives the playlist rules of VideoPlayerImplBase directly, without going through the facade. The
// owner only serves as the player that announcements must name. Journal and owner are declared
// before the half because it refers to both, and members are destroyed in reverse order.
class PlaylistTest : public ::testing::Test
{
protected:
    Journal journal;
    pf::VideoPlayer owner;
    lang::Ptr<ScriptedHalf> half = new ScriptedHalf(&owner, journal);
    Recorder listener{journal};

    void SetUp() override
    {
        listener.expected = &owner;
        half->addListener(&listener);
    }

    // Plays the platform's part in reporting that the current item ran to its end. The half moves
    // on to the next item within this call, so calling it again ends the following item.
    void end() { half->announceVideoEnded(pf::VideoPlayerListener::PLAYBACK_ENDED, 0.f, 0.f); }
};

TEST_F(PlaylistTest, OneFilePlaysOnceThenThePlaylistEndsAfterClose)
{
    half->setSource("intro.mov");
    EXPECT_TRUE(half->playStart());
    end();
    // The order matters: the item's end is announced first, then the half is closed, and only then
    // is the playlist reported as ended.
    EXPECT_EQ(journal, (Journal{"play intro.mov file", "ended intro.mov 0 0 0", "close", "playlistEnded intro.mov"}));
    EXPECT_TRUE(half->isPlayListEnded());
}

TEST_F(PlaylistTest, ItemsPlayInOrderAndEachSourceStartsOver)
{
    half->setSource(std::vector<Item>{{"a.mov", 2}, {"b.mov", 5}});
    EXPECT_TRUE(half->playStart());
    end();
    end();
    // There is no close between the two items, only one after the last.
    EXPECT_EQ(journal, (Journal{"play a.mov file", "ended a.mov 0 0 0", "play b.mov other", "ended b.mov 0 0 0",
                                "close", "playlistEnded a.mov b.mov"}));

    // Each form of setSource replaces the list and goes back to its start.
    struct Case
    {
        std::function<void()> set;
        Journal played;
    };
    const Case cases[] = {
        {[&] { half->setSource("c.mov"); }, {"play c.mov file"}},
        {[&] { half->setSource(Item("d.mov", 7)); }, {"play d.mov other"}},
        {[&] { half->setSource(std::vector<Item>{{"e.mov", 2}, {"f.mov", 2}}); }, {"play e.mov file"}},
    };
    for (const Case& c : cases) {
        // Leaves the position on the second item, so a setSource that kept it would be noticed:
        // the two-item case would play f.mov instead of e.mov, and the single items would be past
        // the end of their lists.
        half->setSource(std::vector<Item>{{"x.mov", 2}, {"y.mov", 2}});
        half->playStart();
        end(); // now on y.mov
        journal.clear();
        c.set();
        EXPECT_FALSE(half->isPlayListEnded());
        // Despite its name it plays the item at the current position, which is the first one after
        // a new source.
        EXPECT_TRUE(half->playTheNextPlayListItemIfAvailable());
        EXPECT_EQ(journal, c.played);
    }
}

TEST_F(PlaylistTest, LoopingWrapsInsteadOfEnding)
{
    half->setLooping(true);
    half->setSource(std::vector<Item>{{"a.mov", 2}, {"b.mov", 2}});
    half->playStart();
    // Four ends over two items move the position to 1, 0, 1 and 0, which gives five plays with
    // neither a close nor a playlistEnded.
    for (int i = 0; i < 4; ++i)
        end();
    EXPECT_EQ(journal, (Journal{"play a.mov file", "ended a.mov 0 0 0", "play b.mov file", "ended b.mov 0 0 0",
                                "play a.mov file", "ended a.mov 0 0 0", "play b.mov file", "ended b.mov 0 0 0",
                                "play a.mov file"}));
}

TEST_F(PlaylistTest, NothingToPlayAnswersFalse)
{
    struct Case
    {
        const char* name;
        std::vector<Item> items;
        bool looping;
        Journal played;
    };
    // An empty list fails without a call to play, even when looping. A first item that cannot play
    // is tried once, and playStart then answers false without closing or announcing an end.
    const Case cases[] = {
        {"empty", {}, false, {}},
        {"empty, looping", {}, true, {}},
        {"unplayable first item", {{"broken.mov", 2}}, false, {"play broken.mov file"}},
    };
    half->unplayable.insert("broken.mov");
    for (const Case& c : cases) {
        journal.clear();
        half->setLooping(c.looping);
        half->setSource(c.items);
        EXPECT_FALSE(half->playStart()) << c.name;
        EXPECT_EQ(journal, c.played) << c.name;
    }
}

TEST_F(PlaylistTest, AnItemThatCannotPlayEndsThePlaylistEvenWhenLooping)
{
    half->unplayable.insert("broken.mov");
    for (bool looping : {false, true}) {
        journal.clear();
        half->setLooping(looping);
        half->setSource(std::vector<Item>{{"a.mov", 2}, {"broken.mov", 2}});
        half->playStart();
        end();
        // Looping does not go back to a.mov after a failed item, so a list with nothing playable
        // cannot go round forever. The final announcement still names the whole list, the broken
        // item included.
        EXPECT_EQ(journal, (Journal{"play a.mov file", "ended a.mov 0 0 0", "play broken.mov file", "close",
                                    "playlistEnded a.mov broken.mov"}))
            << looping;
    }
}

TEST_F(PlaylistTest, AnnouncementsNameTheCurrentItem)
{
    half->setSource(std::vector<Item>{{"a.mov", 2}, {"b.mov", 2}});
    half->playStart();
    end();
    journal.clear();
    // The argument is not used, since the announced name comes from the playlist's current item.
    half->announceVideoPreparing("ignored");
    half->announceVideoStarted();
    half->announceVideoCancelled();
    half->announceVideoEnded(pf::VideoPlayerListener::PLAYBACK_ENDED, 3.f, 4.f);
    EXPECT_EQ(journal, (Journal{"preparing b.mov", "started b.mov", "cancelled", "ended b.mov 0 3 4", "close",
                                "playlistEnded a.mov b.mov"}));
    // Off the end of the list the item is empty, not out of bounds.
    journal.clear();
    // The last end moved the position past both items, so the announcement carries an item with an
    // empty path and the line ends after the blank.
    half->announceVideoStarted();
    EXPECT_EQ(journal, (Journal{"started "}));
}

TEST_F(PlaylistTest, ListenersAreASetInAddressOrder)
{
    // Array elements lie at rising addresses, so "first" must be told first although "second" is
    // added before it. Adding a recorder twice still gives one call, and null is ignored when
    // adding and when removing.
    Recorder pair[2] = {{journal, "first "}, {journal, "second "}};
    half->removeListener(&listener);
    half->addListener(nullptr);
    half->addListener(&pair[1]);
    half->addListener(&pair[0]);
    half->addListener(&pair[1]);
    half->removeListener(nullptr);
    half->announceVideoCancelled();
    EXPECT_EQ(journal, (Journal{"first cancelled", "second cancelled"}));

    journal.clear();
    half->removeListener(&pair[0]);
    half->announceVideoCancelled();
    EXPECT_EQ(journal, (Journal{"second cancelled"}));
}

TEST_F(PlaylistTest, AListenerMayRemoveAnotherWhileTheyAreTold)
{
    // Separate heap objects can lie in either order, so the test works out below which of them is
    // told first.
    std::unique_ptr<Recorder> pair[2] = {std::unique_ptr<Recorder>(new Recorder(journal, "a ")),
                                         std::unique_ptr<Recorder>(new Recorder(journal, "b "))};
    half->removeListener(&listener);
    half->addListener(pair[0].get());
    half->addListener(pair[1].get());
    Recorder* told = pair[0].get() < pair[1].get() ? pair[0].get() : pair[1].get();
    const int other = told == pair[0].get() ? 1 : 0;
    // The other recorder is taken off the half and then freed while the announcement is still
    // going round. The half must therefore not call a listener that was removed after the round
    // began.
    told->onEnded = [&] {
        half->removeListener(pair[other].get());
        pair[other].reset();
    };
    half->setSource("a.mov");
    half->playStart();
    end();
    const std::string name = other == 1 ? "a " : "b ";
    // Only the recorder told first appears, both for the item's end and for the playlist's.
    EXPECT_EQ(journal, (Journal{"play a.mov file", name + "ended a.mov 0 0 0", "close", name + "playlistEnded a.mov"}));
}

// A movie screen that opens anything not listed as broken, keeps the
// delegate it was given and notes each call.
class FakeScreen : public pf::MovieScreen
{
public:
    explicit FakeScreen(Journal& journal) : m_journal(journal) {}

    bool open(const std::string& path, pf::VideoPlayerDelegate& shown) override
    {
        m_journal.push_back("open " + path);
        // The delegate is kept even when opening fails, so a test can send a key press while no
        // movie is showing.
        delegate = &shown;
        return !broken.count(path);
    }
    void restore() override { m_journal.push_back("restore"); }

    std::set<std::string> broken;
    // This counts as a reference of its own, so the delegate can outlive the player. The tests
    // clear it when they are done with it.
    lang::Ptr<pf::VideoPlayerDelegate> delegate;

private:
    Journal& m_journal;
};

class VideoPlayerTest : public ::testing::Test
{
protected:
    Journal journal;
    FakeScreen screen{journal};
    Recorder listener{journal};
};

TEST_F(VideoPlayerTest, ThisPlatformPlaysNothing)
{
    EXPECT_FALSE(pf::VideoPlayer::isSupported());
    // Made without a screen, the player accepts every call, but play fails and the listener hears
    // nothing.
    pf::VideoPlayer player;
    player.addListener(&listener);
    player.setSource("intro.mov");
    player.setLooping(true);
    player.show();
    EXPECT_FALSE(player.play());
    player.hide();
    player.close();
    EXPECT_EQ(journal, Journal{});
}

TEST_F(VideoPlayerTest, AKeyPressEndsAMovieAsItsNaturalEndDoes)
{
    for (bool byKey : {false, true}) {
        journal.clear();
        pf::VideoPlayer player(&screen);
        listener.expected = &player;
        player.addListener(&listener);
        player.setSource(std::vector<Item>{{"a.mov", 2}, {"b.mov", 2}});
        EXPECT_TRUE(player.play());
        // Ending a.mov opens b.mov within the same call, so the second round already acts on the
        // second movie.
        for (int i = 0; i < 2; ++i) {
            if (byKey)
                screen.delegate->dismiss();
            else
                screen.delegate->movieEnded();
        }
        // The window is restored before the end is announced, so a listener never hears of an end
        // while the old movie is still up.
        EXPECT_EQ(journal, (Journal{"open a.mov", "restore", "ended a.mov 0 0 0", "open b.mov", "restore",
                                    "ended b.mov 0 0 0", "playlistEnded a.mov b.mov"}))
            << byKey;
        // The player is local to this round of the loop, so its address must not be kept beyond
        // it.
        listener.expected = nullptr;
        screen.delegate = nullptr;
    }
}

TEST_F(VideoPlayerTest, OneDelegateServesEveryMovieAndIsReleasedOnce)
{
    std::unique_ptr<pf::VideoPlayer> player(new pf::VideoPlayer(&screen));
    player->addListener(&listener);
    player->setSource(std::vector<Item>{{"a.mov", 2}, {"b.mov", 2}});
    player->play();
    // A raw pointer adds no reference and so leaves the counts below undisturbed. It is valid as
    // long as the player or the screen holds the delegate.
    pf::VideoPlayerDelegate* first = screen.delegate;
    // The player's reference and the screen's.
    EXPECT_EQ(first->referenceCount(), 2);
    // Ends a.mov and starts b.mov on the same delegate. The count stays at two because the screen
    // swaps its reference for one to the same object.
    first->dismiss();
    EXPECT_EQ(screen.delegate.get(), first);
    EXPECT_EQ(first->referenceCount(), 2);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(first->getFilename(), "b.mov");

    // The player goes while b.mov is still playing and gives up its reference, which leaves the
    // screen's as the only one.
    player.reset();
    EXPECT_EQ(first->referenceCount(), 1);
    // A late end from the screen reaches no one.
    journal.clear();
    first->movieEnded();
    // The delegate still takes the movie down, but no end is announced because there is no player
    // left to name.
    EXPECT_EQ(journal, Journal{"restore"});
    // Drops the last reference, so the pointer in first must not be used after this.
    screen.delegate = nullptr;
}

TEST_F(VideoPlayerTest, AMovieEndsOnceAndANewPlayTakesTheOldOneDownFirst)
{
    pf::VideoPlayer player(&screen);
    player.addListener(&listener);
    player.setSource(std::vector<Item>{{"a.mov", 2}, {"b.mov", 2}, {"c.mov", 2}});
    player.play();
    // Playing again takes the running a.mov down and opens it afresh. That shows as a restore
    // without an "ended" line, so the listener hears of one end for a.mov, not two.
    player.play();
    screen.delegate->movieEnded();
    screen.delegate->dismiss(); // b.mov's key press
    screen.delegate->dismiss(); // c.mov's
    screen.delegate->movieEnded(); // nothing shows any more
    EXPECT_EQ(journal, (Journal{"open a.mov", "restore", "open a.mov", "restore", "ended a.mov 0 0 0", "open b.mov",
                                "restore", "ended b.mov 0 0 0", "open c.mov", "restore", "ended c.mov 0 0 0",
                                "playlistEnded a.mov b.mov c.mov"}));
    screen.delegate = nullptr;
}

TEST_F(VideoPlayerTest, AFileThatIsNoMovieLeavesTheWindowAlone)
{
    screen.broken.insert("broken.mov");
    pf::VideoPlayer player(&screen);
    player.addListener(&listener);
    player.setSource("broken.mov");
    EXPECT_FALSE(player.play());
    // Nothing was opened, so this adds neither a restore nor an end to the journal.
    screen.delegate->dismiss(); // a key press with nothing showing
    player.setSource(std::vector<Item>{{"a.mov", 2}, {"broken.mov", 2}});
    player.play();
    screen.delegate->movieEnded();
    // broken.mov has no restore after either attempt, as the window was never taken over. Failing
    // as the first item announces nothing, while failing after a.mov ends the playlist.
    EXPECT_EQ(journal, (Journal{"open broken.mov", "open a.mov", "restore", "ended a.mov 0 0 0", "open broken.mov",
                                "playlistEnded a.mov broken.mov"}));
    screen.delegate = nullptr;
}

TEST_F(VideoPlayerTest, AListenerMayDropThePlayerWhenAMovieEnds)
{
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer(&screen);
    Recorder second(journal, "second ");
    player->addListener(&listener);
    player->addListener(&second);
    // Listeners are told in address order, so the one at the lower address hears of the end first
    // and is the one that must drop the player.
    Recorder* earlier = &listener < &second ? &listener : &second;
    // This releases the only reference to the player while it is still announcing, so the code
    // that called the listener has to cope with its player being gone on return.
    earlier->onEnded = [&] { player = nullptr; };
    player->setSource(std::vector<Item>{{"a.mov", 2}, {"b.mov", 2}});
    player->play();
    screen.delegate->movieEnded();
    // Nobody hears of a player that is gone, and the next movie does not start.
    ASSERT_EQ(journal.size(), 3u);
    // The three lines are the open, the restore and one end. The prefix "second " is seven
    // characters long, so the text is found at 7 for that recorder and at 0 for the unnamed one.
    EXPECT_EQ(journal[2].find("ended a.mov"), earlier == &listener ? 0u : 7u);
    // Only the screen's reference is left, so the player gave up its own even though it was
    // dropped from inside a callback.
    EXPECT_EQ(screen.delegate->referenceCount(), 1);
    screen.delegate = nullptr;
}

} // namespace
