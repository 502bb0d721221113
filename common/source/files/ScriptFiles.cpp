#include "files/ScriptFiles.h"

#include "framework/App.h"
#include "io/AppDataInputStream.h"
#include "io/AppDataOutputStream.h"
#include "io/BundleInputStream.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileKind.h"
#include "io/IOException.h"
#include "io/LoadingFile.h"
#include "io/PathName.h"
#include "io/ReadAll.h"
#include "io/SafeFileOutputStream.h"
#include "io/detail.h"
#include "lang/Exception.h"
#include "lang/StopRequest.h"
#include "lang/Throwable.h"
#include "lang/log.h"
#include "lua/LuaException.h"
#include "lua/LuaReadBudget.h"
#include "lua/LuaState.h"
#include "lua/LuaTextLimits.h"
#include "lua/LuaValue.h"
#include "util/AES.h"
#include "util/CipherKeys.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>

namespace
{

// The longest text of a save: its cipher, padded to whole blocks, is then at
// most ScriptFiles::MAX_SAVE_SIZE.
const size_t MAX_SAVE_TEXT = ScriptFiles::MAX_SAVE_SIZE - 1;

bool fileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

ScriptFiles::ScriptFiles(framework::App* app, lua::LuaObject& env)
    : m_app(app), m_env(env), m_saveKey(getVariableKey()),
      m_pending([this](const std::string& file, const std::vector<unsigned char>& bytes,
                       const io::LockWait& wait) { writeAppDataFile(file, bytes, wait); },
                [] {
                    const std::string root = io::detail::appdataPath();
                    return io::SafeFileOutputStream::heldElsewhere(root) ? root : std::string();
                },
                &ScriptFiles::logUnsaved)
{
}

std::string ScriptFiles::chunkName(const std::string& bundlePath)
{
    // Marked with "@" as a file name, so that Lua does not quote it as a
    // string cut at 60 characters.
    std::string path = io::PathName(bundlePath).path;
    const size_t first = path.find_first_not_of('/');
    path.erase(0, first == std::string::npos ? path.size() : first);
    return "@" + path;
}

std::string ScriptFiles::openedChunkName(const std::string& opened)
{
    try {
        std::string root = io::PathName(io::detail::bundlePath()).path;
        if (!root.empty() && root.back() != '/')
            root += '/';
        if (root != "/" && opened.size() > root.size() && opened.compare(0, root.size(), root) == 0)
            return chunkName(opened.substr(root.size()));
    } catch (const lang::Exception&) {
    }
    return "@" + opened;
}

std::vector<unsigned char> ScriptFiles::readWhole(io::InputStream& in, size_t maxBytes)
{
    return io::readAll(in, maxBytes);
}

const std::vector<unsigned char>& ScriptFiles::getStaticKey()
{
    return util::CipherKeys::contentKey();
}

const std::vector<unsigned char>& ScriptFiles::getVariableKey()
{
    return util::CipherKeys::saveKey();
}

std::vector<unsigned char> ScriptFiles::readEnciphered(const std::string& bundlePath)
{
    io::BundleInputStream in(bundlePath);
    const std::vector<unsigned char> cipher = readWhole(in);
    std::vector<unsigned char> plain;
    util::AES aes(getStaticKey());
    if (!aes.decrypt(cipher, plain))
        throw lang::Exception(lang::Format("Failed to decipher {0}", in.toString()));
    return plain;
}

void ScriptFiles::readBundleFile(const std::string& path, const std::string& entry,
                                 const std::function<void(io::InputStream&)>& read)
{
    std::string bundlePath = path;
    try {
        bundlePath = m_app->path(path);
        const std::vector<unsigned char> plain = readEnciphered(bundlePath);
        // Named after its file: Lua names the chunk after it.
        io::ByteArrayInputStream text(plain.data(), int(plain.size()), chunkName(bundlePath));
        read(text);
        if (!entry.empty())
            m_leftOut.loaded(entry);
    } catch (const lang::StoppedException&) {
        // Not the file's fault: what asked for it ends.
        throw;
    } catch (const lang::Exception& e) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Unable to load lua file %s\n",
                       path.c_str());
        // A failure later for want of the table names the file.
        if (!entry.empty())
            m_leftOut.leaveOut(entry, io::LoadingFile::bundleFile(bundlePath), e.getMessage().format());
        lang::Throwable::showExceptionDialog();
    }
}

void ScriptFiles::loadLuaFile(const std::string& path, const std::string& name)
{
    readBundleFile(path, name, [&](io::InputStream& text) {
        if (name.empty()) {
            m_env.read(text);
        } else {
            lua::LuaTable table(m_env.luaState());
            table.read(text);
            m_env.setTable(name, table);
        }
    });
}

lua::LuaTable ScriptFiles::loadPersistentFile(const std::string& file)
{
    // Without a data folder (the shell has said so) the game runs without
    // saves: nothing is looked for anywhere else.
    if (io::detail::appdataPath().empty())
        return lua::LuaTable(m_env.luaState());
    std::string path;
    try {
        path = io::detail::pathUnderRoot(io::detail::appdataPath(), file);
    } catch (const lang::Exception& e) {
        return keepUnreadableSaveFile(file, e.what());
    }
    // No save yet is the normal first start: looked for before opening, so
    // that it makes no exception (and no warning).
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return lua::LuaTable(m_env.luaState());
        return keepUnreadableSaveFile(file, std::strerror(error));
    }
    // A pipe would block the start-up, a device or a huge file take all
    // memory: they are not opened at all (a link is judged by its target).
    if (!S_ISREG(st.st_mode))
        return keepUnreadableSaveFile(file, std::string("it is ") + io::fileKind(st.st_mode));
    if (st.st_size > off_t(MAX_SAVE_SIZE)) {
        return keepUnreadableSaveFile(file, "it is " + std::to_string(st.st_size) + " bytes, more than the " +
                                                std::to_string(MAX_SAVE_SIZE) + " a save may have");
    }
    std::unique_ptr<io::AppDataInputStream> in;
    try {
        in.reset(new io::AppDataInputStream(file));
    } catch (const lang::Exception& e) {
        return keepUnreadableSaveFile(file, e.what());
    }
    return loadPersistentFile(file, *in);
}

lua::LuaTable ScriptFiles::loadPersistentFile(const std::string& file, io::InputStream& in)
{
    std::vector<unsigned char> cipher;
    try {
        cipher = readWhole(in, MAX_SAVE_SIZE);
    } catch (const std::exception& e) {
        return keepUnreadableSaveFile(file, e.what());
    }

    std::vector<unsigned char> plain;
    util::AES aes(m_saveKey);
    if (!aes.decrypt(cipher, plain)) {
        keepBrokenSaveFile(file, "does not decipher", "an empty table");
        return lua::LuaTable(m_env.luaState());
    }
    const SaveText read = readSaveText(file, plain);
    switch (read.outcome) {
    case SaveText::READ:
        break;
    case SaveText::DOES_NOT_PARSE:
        // An error while the text runs leaves what was assigned before it in
        // the table (a syntax error runs nothing, a read past its budget
        // keeps nothing); the whole file is kept aside, so that what they
        // miss is not lost.
        m_env.getTable("nuked").setBoolean(file, true);
        keepBrokenSaveFile(file, "does not parse",
                           read.table.size() == 0 ? "an empty table" : "the entries read before the error");
        break;
    case SaveText::NOT_WRITABLE:
        m_env.getTable("nuked").setBoolean(file, true);
        keepBrokenSaveFile(file, ("cannot be written back in a form that reads (" + read.reason + ")").c_str(),
                           "an empty table");
        break;
    }
    return read.table;
}

ScriptFiles::SaveText ScriptFiles::readSaveText(const std::string& file, const std::vector<unsigned char>& plain)
{
    // One budget for the text and for the text it writes back: a save whose
    // names the interpreter hashes alike must not read for its time twice.
    lua::LuaReadBudget budget;
    lua::LuaTable table(m_env.luaState());
    SaveText::Outcome outcome = SaveText::READ;
    try {
        io::ByteArrayInputStream text(plain.data(), int(plain.size()), file);
        table.read(text, budget);
    } catch (const lua::LuaException&) {
        outcome = SaveText::DOES_NOT_PARSE;
    }
    // Past its budget, what was read is dropped too: kept, it would be as
    // slow to read at every later start.
    if (budget.refused())
        return {lua::LuaTable(m_env.luaState()), SaveText::DOES_NOT_PARSE, ""};
    // What the reader takes must write and read back whole, with room for
    // what the game adds before it saves: a table nested deeper, or holding
    // more, than the written text can carry would fail every exit save, or be
    // saved and refused at the next start; one holding what the writer
    // leaves out (a table that holds itself, a table as a key, a function)
    // would lose that at the first save. Such a table is taken as a damaged
    // save, as are the entries of one that does not parse.
    try {
        return {table.readBack(plain, file + " as written back", lua::LuaTextLimits::takenToWriteBack(MAX_SAVE_TEXT),
                               budget),
                outcome, ""};
    } catch (const lua::LuaException& e) {
        if (outcome == SaveText::DOES_NOT_PARSE || budget.refused())
            return {lua::LuaTable(m_env.luaState()), SaveText::DOES_NOT_PARSE, ""};
        return {lua::LuaTable(m_env.luaState()), SaveText::NOT_WRITABLE, e.what()};
    }
}

lua::LuaTable ScriptFiles::keepUnreadableSaveFile(const std::string& file, const std::string& reason)
{
    // The file may well be whole (a permission, a failing disk): it stays
    // where it is for a later run, and nothing in this one replaces it with
    // what the scripts rebuild from an empty table.
    m_keptBack.insert(file);
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                   "Save file %s could not be read (%s); starting from an empty table, and it will not be "
                   "overwritten",
                   file.c_str(), reason.c_str());
    return lua::LuaTable(m_env.luaState());
}

void ScriptFiles::keepBrokenSaveFile(const std::string& file, const char* reason, const char* startingFrom)
{
    // Saving at exit would replace the file with what the scripts rebuild
    // from an empty table, losing the player's data for good; a copy under a
    // free name keeps it for repair.
    std::string from;
    try {
        from = io::detail::pathUnderRoot(io::detail::appdataPath(), file);
    } catch (const lang::Exception&) {
        m_keptBack.insert(file);
        return;
    }
    std::string to = from + ".broken";
    for (int n = 2; fileExists(to) && n <= LAST_BROKEN_NUMBER; ++n)
        to = from + ".broken-" + std::to_string(n);
    std::string why;
    if (fileExists(to)) {
        why = "every name it could be kept under is taken, " + from + ".broken to " + from + ".broken-" +
              std::to_string(LAST_BROKEN_NUMBER);
    } else if (std::rename(from.c_str(), to.c_str()) != 0) {
        why = std::strerror(errno);
    } else {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "Save file %s %s; kept as %s, starting from %s", from.c_str(), reason, to.c_str(),
                       startingFrom);
        return;
    }
    // The broken file stays where it is, and nothing may overwrite it.
    m_keptBack.insert(file);
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                   "Save file %s %s and could not be moved aside (%s); it will not be overwritten", from.c_str(),
                   reason, why.c_str());
}

void ScriptFiles::saveLuaTable(const std::string& file, lua::LuaTable& table, bool encrypt)
{
    if (encrypt && io::detail::appdataPath().empty())
        return;
    if (encrypt && m_keptBack.count(file)) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                       "Not saving %s: the unreadable file there is kept", file.c_str());
        return;
    }
    io::ByteArrayOutputStream text;
    // A save that would not read back is not written: the earlier one stays
    // readable.
    try {
        // A plain file is not read back by the game: only its size is held,
        // so that a table holding one inner table many times over cannot
        // take all memory.
        table.writeFile(text, encrypt ? lua::LuaTextLimits::readable(MAX_SAVE_TEXT)
                                      : lua::LuaTextLimits::unlimited(MAX_PLAIN_TEXT));
    } catch (const lua::LuaException& e) {
        lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR, "Not saving %s: %s", file.c_str(),
                       e.what());
        return;
    }
    if (!encrypt) {
        writePlainFile(file, text.data());
        return;
    }
    std::vector<unsigned char> cipher;
    util::AES aes(m_saveKey);
    aes.encrypt(text.data(), cipher);
    writeSave(file, cipher);
}

namespace
{

// Through a temporary file and a rename: a save cut short leaves the
// previous one whole. Publishing the file can fail too (a full disk at
// fsync); close() says so.
void writeSafely(io::SafeFileOutputStream& out, const std::vector<unsigned char>& bytes)
{
    if (!bytes.empty())
        out.write(bytes.data(), int(bytes.size()));
    out.close();
}

} // namespace

void ScriptFiles::writeAppDataFile(const std::string& file, const std::vector<unsigned char>& bytes,
                                   const io::LockWait& wait)
{
    io::AppDataOutputStream out(file, io::SafeFileOutputStream::MAKE_FOLDERS, wait);
    writeSafely(out, bytes);
}

void ScriptFiles::writeSave(const std::string& file, const std::vector<unsigned char>& bytes)
{
    if (!m_exitWait) {
        m_pending.save(file, bytes, PendingSaves::Clock::now());
        return;
    }
    m_pending.saveAtEnd(file, bytes, *m_exitWait);
}

void ScriptFiles::startExitSaves()
{
    m_exitWait.emplace(std::chrono::seconds(io::SafeFileOutputStream::LOCK_WAIT_SECONDS));
}

void ScriptFiles::savePendingAtExit()
{
    if (!m_exitWait)
        startExitSaves();
    m_pending.flush(*m_exitWait);
}

void ScriptFiles::retryPendingSaves()
{
    m_pending.retry(PendingSaves::Clock::now());
}

std::string ScriptFiles::plainRoot() const
{
    return m_app->path("");
}

void ScriptFiles::writePlainFile(const std::string& file, const std::vector<unsigned char>& bytes)
{
    io::SafeFileOutputStream out(plainRoot(), file, io::SafeFileOutputStream::MAKE_FOLDERS);
    writeSafely(out, bytes);
}

void ScriptFiles::saveAtExit(const char* name, const char* file)
{
    try {
        if (!m_env.isTable(name))
            return;
        lua::LuaTable table = m_env.getTable(name);
        saveLuaTable(file, table, true);
    } catch (const std::exception& e) {
        logUnsaved(file, e);
    }
}

void ScriptFiles::loadParticleFile()
{
    loadLuaFile(m_env.getString("scriptPath") + "/particles.lua", "particleTable");
}

int ScriptFiles::loadLuaFileToObject(lua::LuaState* state)
{
    const std::string path = lua::LuaValue<std::string>::read(state, 1);
    lua::LuaTable target = lua::LuaValue<lua::LuaTable>::read(state, 2);
    const std::string name = lua::LuaValue<std::string>::read(state, 3);
    readBundleFile(path, std::string(), [&](io::InputStream& text) {
        if (name.empty()) {
            target.read(text);
        } else {
            lua::LuaObject object(m_env.luaState());
            object.setTable("gamelua", m_env);
            object.read(text);
            target.setTable(name, object);
        }
    });
    return 0;
}

void ScriptFiles::saveLuaFile(std::string file, std::string tableName, bool encrypt)
{
    if (!m_env.isTable(tableName))
        return;
    lua::LuaTable table = m_env.getTable(tableName);
    // A name that climbs out of the folder is the script's own error.
    const std::string root = encrypt ? io::detail::appdataPath() : plainRoot();
    if (!root.empty())
        io::detail::pathUnderRoot(root, file);
    // A native's error passes through the scripts' pcall: a save that the
    // file system refuses is told here, and the game goes on with the
    // earlier file in place.
    try {
        saveLuaTable(file, table, encrypt);
    } catch (const io::IOException& e) {
        logUnsaved(file, e);
    }
}

void ScriptFiles::logUnsaved(const std::string& file, const std::exception& e)
{
    // A failed write's message does not say why (a full disk, a file too large).
    std::string reason = e.what();
    if (const auto* io = dynamic_cast<const io::IOException*>(&e); io && io->error() != 0)
        reason += std::string(" (") + std::strerror(io->error()) + ")";
    lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::ERROR,
                   "Unable to save %s: %s; any earlier file stays as it was", file.c_str(), reason.c_str());
}

bool ScriptFiles::checkForLuaFile(std::string path)
{
    try {
        io::BundleInputStream in(m_app->path(path));
        return true;
    } catch (const lang::Exception&) {
        return false;
    }
}

void ScriptFiles::createDirectory(std::string) {}

bool ScriptFiles::checkDirectory(std::string)
{
    return false;
}
