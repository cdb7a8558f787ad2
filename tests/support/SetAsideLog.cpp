/*
 * Appends lines to the set-aside log. The default constructor takes the log's path and the tree's
 * name from the environment, each falling back to a default fixed at build time. Append creates
 * the log's folders, flattens each field to a single line, and writes the tab-separated record in
 * one append.
 */
#include "SetAsideLog.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A variable that is set but empty counts as unset, so the build default applies.
std::string FromEnvironment(const char* name, const char* otherwise)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

// Tabs and line breaks become blanks so that a field cannot add columns or lines to the record. A
// field longer than 400 characters is cut and marked: one of 500 characters comes out as 403.
std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    constexpr size_t longest = 400;
    if (text.size() > longest) {
        text = text.substr(0, longest) + "...";
    }
    return text;
}

// Makes the folder that holds path, and its parents.
void MakeParents(const std::string& path)
{
    // The search starts at index 1 so that an absolute path's leading slash does not lead to mkdir
    // of "". Each prefix ending before a slash is made in turn, and a folder that already exists
    // is left as it is.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
}

} // namespace

SetAsideLog::SetAsideLog()
    : SetAsideLog(FromEnvironment("RX_SET_ASIDE_LOG", RX_SET_ASIDE_LOG_DEFAULT),
                  FromEnvironment("RX_TEST_TREE", RX_TEST_TREE_DEFAULT))
{
}

SetAsideLog::SetAsideLog(std::string path, std::string tree) : path(std::move(path)), tree(std::move(tree)) {}

bool SetAsideLog::Append(const std::string& caseName, const std::string& evidence, const std::string& whatFailed) const
{
    MakeParents(path);
    const std::string line =
        OneLine(tree) + "\t" + OneLine(caseName) + "\t" + OneLine(evidence) + "\t" + OneLine(whatFailed) + "\n";
    // One write of the whole line to a file opened for appending: lines of
    // tests that run at once do not mix.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // A short write counts as a failure, just as a failed open does.
    const bool whole = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return whole;
}
