#pragma once

#include "files/LeftOutFiles.h"
#include "files/PendingSaves.h"
#include "io/LockWait.h"
#include "lua/LuaObject.h"
#include "lua/LuaTable.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace framework
{
class App;
}
namespace io
{
class InputStream;
}
namespace lua
{
class LuaState;
}

// The script files and the player's saves. Owns the save key and the save
// files kept back from being overwritten. Reads the bundle's enciphered
// scripts and tables into the scripts' environment table (env), reads and
// writes the save files of the application-data folder, and writes the
// scripts' plain files (level exports, plain tables) in the data folder of
// App::path; always through a ".tmp" file and a rename.
class ScriptFiles
{
public:
    // app is not owned and must outlive this; env is the scripts' environment.
    ScriptFiles(framework::App* app, lua::LuaObject& env);

    ScriptFiles(const ScriptFiles&) = delete;
    ScriptFiles& operator=(const ScriptFiles&) = delete;

    // Native "loadLuaFile": reads the enciphered bundle table App::path(path)
    // into the table under name, or straight into env when name is empty.
    // Failures are logged ("Unable to load lua file %s\n") and leave the
    // target as it was; a table under a name is left out (leftOut) until it
    // is read.
    void loadLuaFile(const std::string& path, const std::string& name);
    // Reads an enciphered save file of the application-data folder. A missing
    // file (ENOENT) gives an empty table. A file that does not decipher or
    // parse is moved aside (see keepBrokenSaveFile); one that does not
    // decipher gives an empty table, one that deciphers but does not parse
    // sets nuked[file] = true and gives the entries assigned before an error
    // while it runs (none after a syntax error, which runs nothing). So is
    // one that reads but that the game could not write back whole in a form
    // that reads, with room for what it adds (lua::LuaTable::readBack of
    // lua::LuaTextLimits::takenToWriteBack): it gives an empty table. The
    // whole read, the parse and the read-back included, runs within one
    // lua::LuaReadBudget, and one past it gives an empty table too; a
    // lang::StopRequest ends it with lang::StoppedException, the file left
    // as it is.
    // A file that is there but is not a regular file (followed through
    // links), is larger than MAX_SAVE_SIZE, or cannot be opened or read
    // gives an empty table too, is logged at ERROR and is never replaced in
    // this run. Without an application-data folder (an empty root) every
    // save is an empty table, looked for nowhere.
    lua::LuaTable loadPersistentFile(const std::string& file);
    // The same for the save file file already open as in.
    lua::LuaTable loadPersistentFile(const std::string& file, io::InputStream& in);
    // Writes the table as Lua text: enciphered under the save key into the
    // application-data folder, or plain at App::path(file) (writePlainFile);
    // always through a ".tmp" file and a rename. Names that climb out of the
    // folder and failed writes throw. A save that would not read back (its
    // text longer than MAX_SAVE_SIZE allows, or past the other limits of
    // lua::LuaTextLimits::readable) is not written (logged); a plain file is
    // refused only past MAX_PLAIN_TEXT (or nested past the writer's stack).
    // For an enciphered save, a save file that could not be read, or not be moved aside, at
    // start-up is not replaced (logged), and without an application-data
    // folder nothing is written, silently: the shell has said so once.
    // During play an enciphered save does not wait for the folder: one that
    // another program holds up is kept and written later (PendingSaves);
    // after startExitSaves it waits as the saves at exit do, and one still
    // held up takes the place of what was kept for its file.
    void saveLuaTable(const std::string& file, lua::LuaTable& table, bool encrypt);
    // From here on every save waits for the folder, up to
    // io::SafeFileOutputStream::LOCK_WAIT_SECONDS from now in all: the game's
    // end is held up that long at most, however many files it saves.
    void startExitSaves();
    // Saves env[name] to file at exit when it is a table; logs instead of
    // throwing, so the next exit save still runs.
    void saveAtExit(const char* name, const char* file);
    // At the end, after the saves at exit: writes the saves that are still
    // kept, within what is left of the exit's wait; failures are logged.
    void savePendingAtExit();
    // At a frame: tries the kept saves again, at most once a second.
    void retryPendingSaves();
    // The saves that another program held up during play.
    const PendingSaves& pendingSaves() const { return m_pending; }
    // Writes bytes safely to file in the application-data folder, making the
    // folders its name needs there, waiting for the folder's lock within
    // wait; names that climb out are refused, and no folder of the name is
    // reached through a link (io::SafeFileOutputStream).
    void writeAppDataFile(const std::string& file, const std::vector<unsigned char>& bytes,
                          const io::LockWait& wait);
    // The same for a plain file of the scripts at App::path(file): below the
    // data folder of App::path (under the working directory, which must hold
    // it), never among the saves.
    void writePlainFile(const std::string& file, const std::vector<unsigned char>& bytes);

    // Native "loadParticleFile": the particle table of scriptPath.
    void loadParticleFile();
    // The tables of env that loadLuaFile left out, and the game script when
    // it was (GameLua::compile).
    LeftOutFiles& leftOut() { return m_leftOut; }
    const LeftOutFiles& leftOut() const { return m_leftOut; }
    // Raw native "loadLuaFileToObject": path, table, name. With a name, the
    // file's entries go into a new native-object table (its "gamelua" entry
    // env) stored as table[name]; without one, straight into the given
    // table. Failures are logged as loadLuaFile's.
    int loadLuaFileToObject(lua::LuaState* state);
    // Native "saveLuaFile": saveLuaTable(file, env[tableName], encrypt) when
    // that entry is a table; otherwise nothing. A name that climbs out of
    // its folder throws. A save that the file system refuses (a full disk, a
    // read-only folder, a folder at the ".tmp" name) is logged at ERROR with
    // the file and the reason, and the native returns: the scripts cannot
    // catch a native's error, and one file must not end the game.
    void saveLuaFile(std::string file, std::string tableName, bool encrypt);
    // Native "checkForLuaFile": whether App::path(path) opens in the bundle.
    bool checkForLuaFile(std::string path);
    // Natives "createDirectory" (nothing) and "checkDirectory" (false): no
    // folders of the scripts' own on this platform.
    void createDirectory(std::string path);
    bool checkDirectory(std::string path);

    // The key that enciphers the player's save files.
    static const std::vector<unsigned char>& getVariableKey();
    // The key that deciphers the bundle's scripts, tables and levels.
    static const std::vector<unsigned char>& getStaticKey();
    // The largest save file that is read or written (16 MiB): far more than
    // the game's tables need.
    static const size_t MAX_SAVE_SIZE = size_t(16) << 20;

    // The longest text of a plain file (64 MiB): four times the largest save;
    // it keeps a table that holds an inner table many times over from taking
    // all memory.
    static const size_t MAX_PLAIN_TEXT = size_t(64) << 20;

    // The largest bundle script, table or level file that is read (16 MiB):
    // the game's own are a few kilobytes.
    static const size_t MAX_SCRIPT_SIZE = size_t(16) << 20;

    // The whole stream (io::readAll): a stream that holds more than maxBytes
    // throws io::IOException naming it, at once when its size is known.
    static std::vector<unsigned char> readWhole(io::InputStream& in, size_t maxBytes = MAX_SCRIPT_SIZE);
    // Reads a bundle file whole and deciphers it under the content key;
    // throws lang::Exception when either fails.
    static std::vector<unsigned char> readEnciphered(const std::string& bundlePath);
    // The chunk name of a bundle file: its path inside the content folder
    // after "@", so that Lua shows it whole in front of every line number.
    static std::string chunkName(const std::string& bundlePath);
    // The same for a file opened by its full path (a stream's name): inside
    // the content folder its path there, elsewhere its full path.
    static std::string openedChunkName(const std::string& opened);

private:
    // What the text of a save gave: its table, and why the file is kept
    // aside when it is.
    struct SaveText
    {
        enum Outcome
        {
            READ,
            DOES_NOT_PARSE,
            NOT_WRITABLE
        };
        lua::LuaTable table;
        Outcome outcome;
        std::string reason;
    };
    SaveText readSaveText(const std::string& file, const std::vector<unsigned char>& plain);
    // Gives read the deciphered text of the bundle file App::path(path),
    // named as its chunk. A file that cannot be read or deciphered, and text
    // that read refuses, are logged ("Unable to load lua file %s\n") and,
    // when read fills the environment's entry (not empty), left out for it.
    void readBundleFile(const std::string& path, const std::string& entry,
                        const std::function<void(io::InputStream&)>& read);
    // Moves a save file that does not decipher or parse to a free name
    // beside it (file.broken, file.broken-2 ... file.broken-999) and logs
    // where, and what the game starts from instead.
    void keepBrokenSaveFile(const std::string& file, const char* reason, const char* startingFrom);
    // A save file that could not be opened or read: logged at ERROR and kept
    // from being overwritten; returns an empty table.
    lua::LuaTable keepUnreadableSaveFile(const std::string& file, const std::string& reason);
    // The ERROR line of a save that was not written.
    static void logUnsaved(const std::string& file, const std::exception& e);
    // The folder of the plain files, App::path("").
    std::string plainRoot() const;
    // An enciphered save's bytes: written now, or kept for later during play.
    void writeSave(const std::string& file, const std::vector<unsigned char>& bytes);

    static const int LAST_BROKEN_NUMBER = 999;

    framework::App* m_app;
    lua::LuaObject& m_env;
    std::vector<unsigned char> m_saveKey;
    // Save files that could not be read nor moved aside: never overwritten.
    std::set<std::string> m_keptBack;
    LeftOutFiles m_leftOut;
    PendingSaves m_pending;
    // The one wait of the saves at exit, from startExitSaves on.
    std::optional<io::LockWait> m_exitWait;
};
