#pragma once
#include <string>

// Where set-aside attempts are written, one line each, so that a run's
// summary can list them (a test's own output is hidden when it passes):
//
//   TREE <tab> CASE <tab> EVIDENCE <tab> WHAT FAILED
//
// The file is RX_SET_ASIDE_LOG when set, else build/logs/set-aside.log
// beside the build tree; the tree is RX_TEST_TREE when set, else the build
// folder's name (plain, sanitize, ...).
class SetAsideLog {
public:
    // The run's log, as the environment or the build says.
    SetAsideLog();
    SetAsideLog(std::string path, std::string tree);

    const std::string& Path() const { return path; }
    // Appends one line (tabs and line breaks in the fields made blanks);
    // false when it could not be written.
    bool Append(const std::string& caseName, const std::string& evidence, const std::string& whatFailed) const;

private:
    std::string path;
    std::string tree;
};
