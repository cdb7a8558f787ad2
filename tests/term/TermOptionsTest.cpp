/*
 * Checks the terminal front end's command-line handling and the texts that describe it. A table of
 * cases runs through ParseTermOptions: valid lines are checked field by field, and invalid ones by
 * a fragment of their error message. AsksForTerminal is checked on which argument lists start the
 * windows. Further tests check that the --help text, the manual page and the README each list
 * every row of ExitStatusTable exactly once and nothing more, and that each scene maps to its exit
 * status.
 */
#include "ExitStatus.h"
#include "TermOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

using Mode = TermOptions::Mode;

// One parse case. name becomes the test's name. traceVariable is handed to the parser in place of
// the environment value, with nullptr meaning unset. port, agree, yes and trace are compared only
// when mode is not Invalid, and errorHas only when it is.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    const char* traceVariable;
    Mode mode;
    int port;
    bool agree;
    bool yes;
    bool trace;
    const char* errorHas;  // a part of the error text, with Invalid
};

// Googletest calls this to show a failing parameter, so a failure prints the case name rather than
// a byte dump of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class TermOptionsParse : public testing::TestWithParam<OptionCase> {};

TEST_P(TermOptionsParse, ReadsTheCommandLine)
{
    const OptionCase& c = GetParam();
    // The trace variable comes from the case, so rows can test the environment switch without
    // touching the real environment.
    const TermOptions options = ParseTermOptions(c.args, c.traceVariable);
    EXPECT_EQ(options.mode, c.mode) << options.error;
    // For an invalid line only the error fragment counts, which is why invalid rows fill the other
    // fields with zeros and false.
    if (c.mode == Mode::Invalid) {
        EXPECT_NE(options.error.find(c.errorHas), std::string::npos) << options.error;
        return;
    }
    // These are checked for Help as well: in short_help_wins, {"--port","3","-h"} gives Help but
    // still expects port 3, so the port is parsed even when help wins.
    EXPECT_EQ(options.port, c.port);
    EXPECT_EQ(options.agree, c.agree);
    EXPECT_EQ(options.yes, c.yes);
    EXPECT_EQ(options.trace, c.trace);
}

// The name generator uses each row's name, so names must stay unique and made only of letters,
// digits and underscores, or googletest rejects the suite.
INSTANTIATE_TEST_SUITE_P(
    Options, TermOptionsParse,
    testing::Values(
        OptionCase{"nothing_is_the_window", {}, nullptr, Mode::Window, 0, false, false, false, ""},
        OptionCase{"port_alone", {"--port", "5"}, nullptr, Mode::Update, 5, false, false, false, ""},
        OptionCase{"port_with_equals", {"--port=256"}, nullptr, Mode::Update, 256, false, false, false, ""},
        OptionCase{"everything", {"--agree", "--port", "1", "--yes", "--trace"}, nullptr, Mode::Update, 1, true, true, true, ""},
        OptionCase{"trace_from_the_environment", {"--port", "7"}, "1", Mode::Update, 7, false, false, true, ""},
        OptionCase{"environment_other_than_one", {"--port", "7"}, "0", Mode::Update, 7, false, false, false, ""},
        OptionCase{"list_ports", {"--list-ports"}, nullptr, Mode::ListPorts, 0, false, false, false, ""},
        OptionCase{"help", {"--help"}, nullptr, Mode::Help, 0, false, false, false, ""},
        OptionCase{"short_help_wins", {"--port", "3", "-h"}, nullptr, Mode::Help, 3, false, false, false, ""},
        OptionCase{"port_zero", {"--port", "0"}, nullptr, Mode::Invalid, 0, false, false, false, "outside the range"},
        OptionCase{"port_257", {"--port", "257"}, nullptr, Mode::Invalid, 0, false, false, false, "outside the range"},
        OptionCase{"port_not_a_number", {"--port", "COM5"}, nullptr, Mode::Invalid, 0, false, false, false, "\"COM5\""},
        OptionCase{"port_without_number", {"--port"}, nullptr, Mode::Invalid, 0, false, false, false, "needs a COM port"},
        OptionCase{"agree_without_port", {"--agree"}, nullptr, Mode::Invalid, 0, false, false, false, "go with --port"},
        OptionCase{"unknown_option", {"--port", "2", "--force"}, nullptr, Mode::Invalid, 0, false, false, false, "--force"},
        OptionCase{"misspelt_port", {"--prot", "3"}, nullptr, Mode::Invalid, 0, false, false, false, "unknown option \"--prot\""},
        OptionCase{"short_port_is_unknown", {"-p", "3"}, nullptr, Mode::Invalid, 0, false, false, false, "unknown option \"-p\""},
        OptionCase{"version", {"--version"}, nullptr, Mode::Version, 0, false, false, false, ""},
        OptionCase{"help_wins_over_version", {"--version", "--help"}, nullptr, Mode::Help, 0, false, false, false, ""},
        OptionCase{"same_port_twice", {"--port", "3", "--port", "3"}, nullptr, Mode::Invalid, 0, false, false, false, "COM port 3 is given twice"},
        OptionCase{"same_port_twice_in_both_forms", {"--port=3", "--port", "3"}, nullptr, Mode::Invalid, 0, false, false, false, "COM port 3 is given twice"},
        OptionCase{"agree_twice", {"--port", "3", "--agree", "--agree"}, nullptr, Mode::Invalid, 0, false, false, false, "--agree is given twice"},
        OptionCase{"help_twice", {"-h", "--help"}, nullptr, Mode::Invalid, 0, false, false, false, "--help is given twice"},
        OptionCase{"a_port_named_like_an_option_value", {"--port", "3", "--yes"}, nullptr, Mode::Update, 3, false, true, false, ""},
        OptionCase{"list_ports_with_port", {"--list-ports", "--port", "3"}, nullptr, Mode::Invalid, 0, false, false, false, "--list-ports goes alone"},
        OptionCase{"list_ports_with_trace", {"--trace", "--list-ports"}, nullptr, Mode::Invalid, 0, false, false, false, "--list-ports goes alone"},
        OptionCase{"help_wins_over_list_ports", {"--list-ports", "--help"}, nullptr, Mode::Help, 0, false, false, false, ""},
        OptionCase{"window_option_in_the_terminal", {"--port", "3", "-platform", "offscreen"}, nullptr, Mode::Invalid, 0, false, false, false, "an option of the window"}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// Only the toolkit's own options start the windows; anything else is the
// terminal form's to take or refuse, so that a mistyped option never starts
// a window silently.
TEST(TermOptions, AnythingButTheToolkitsOptionsKeepsTheWindowsAway)
{
    // Each case pairs an argument list with whether it should go to the terminal form (true) or
    // start the windows (false).
    const struct {
        std::vector<std::string> args;
        bool terminal;
    } cases[] = {
        {{}, false},
        {{"-platform", "offscreen"}, false},
        {{"--platform", "offscreen"}, false},
        {{"-platform=offscreen", "-reverse"}, false},
        {{"-style", "fusion", "-display", ":1"}, false},
        {{"--list-ports"}, true},
        {{"--port=3"}, true},
        {{"-style", "fusion", "--help"}, true},
        {{"--prot", "3"}, true},
        {{"-p", "3"}, true},
        {{"--version"}, true},
        {{"--bogus"}, true},
        {{"stray"}, true},
        {{"-platform"}, true},  // its value missing: the terminal form says so
    };
    // joined is the arguments separated by spaces, printed so that a failure shows which case
    // broke.
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        EXPECT_EQ(AsksForTerminal(c.args), c.terminal) << joined;
    }
}

TEST(TermOptions, VersionIsTheProjects)
{
    // The expected text is the program name, a space, RX_VERSION and a newline.
    EXPECT_EQ(VersionText("rx77nova-update"), std::string("rx77nova-update ") + RX_VERSION + "\n");
}

std::string FileText(const char* path)
{
    // A file that cannot be opened yields an empty string. The callers assert that the result is
    // not empty, so a wrong path fails with the path shown.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// How many times part occurs in text.
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // Searching again from at + 1 rather than past the whole match counts overlapping matches:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// --help, the manual page and the README's one table give every exit
// status of the one table, each once, and no status the table lacks.
TEST(TermExitStatus, HelpManualPageAndReadmeListEveryStatus)
{
    const std::string help = UsageText("rx77nova-update");
    const std::string page = FileText(RX_MANUAL_PAGE);
    const std::string readme = FileText(RX_README);
    ASSERT_FALSE(page.empty()) << RX_MANUAL_PAGE;
    ASSERT_FALSE(readme.empty()) << RX_README;
    for (const ExitStatusRow& row : ExitStatusTable()) {
        // The status is padded with spaces to four characters, so 3 becomes "3   " and 12 becomes
        // "12  ". The help line looked for is then "  3   meaning" ending in a newline.
        std::string number = std::to_string(row.status);
        number.resize(4, ' ');
        EXPECT_EQ(Occurrences(help, "  " + number + row.meaning + "\n"), 1) << row.status;
        // The manual page gives each status as a roff ".B" line holding the number, followed by
        // the meaning on its own line.
        EXPECT_EQ(Occurrences(page, ".B " + std::to_string(row.status) + "\n" + row.meaning + "\n"), 1)
            << "the manual page lacks status " << row.status << " (" << row.meaning << ")";
        // The README row must begin right after a newline, so the test looks for the whole table
        // row "| N | meaning |" and not just a stretch of text inside one.
        EXPECT_EQ(Occurrences(readme, "\n| " + std::to_string(row.status) + " | " + row.meaning + " |\n"), 1)
            << "the README lacks status " << row.status << " (" << row.meaning << ")";
    }
    // Nothing beyond the table's rows: a status row is a number alone.
    const auto count = [](const std::string& text, const std::regex& row) {
        // Counts the non-overlapping matches of the pattern in the text.
        return std::distance(std::sregex_iterator(text.begin(), text.end(), row), std::sregex_iterator());
    };
    const auto rows = static_cast<std::ptrdiff_t>(ExitStatusTable().size());
    // These counts catch any status row the table lacks. Each table row was already found once
    // above, so an equal total leaves no room for an extra row.
    EXPECT_EQ(count(page, std::regex(R"(\n\.B [0-9]+\n)")), rows) << "the manual page's exit statuses";
    EXPECT_EQ(count(readme, std::regex(R"(\n\| [0-9]+ \| )")), rows) << "one exit-status table in the README";
}

// --help and the manual page say where the lock is kept when the runtime
// folder is not set, and that the job-control stops are refused while a
// processor is written.
TEST(TermHelp, HelpAndManualPageNameTheLockFolderAndTheStops)
{
    const std::string help = UsageText("rx77nova-update");
    const std::string page = FileText(RX_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << RX_MANUAL_PAGE;
    // Each pair gives the same words as they appear in the help text and in the manual page. The
    // page uses roff markup and escapes such as "\\-", and the two texts break their lines at
    // different words.
    for (const auto& [inHelp, inPage] : std::vector<std::pair<std::string, std::string>> {
             {"$XDG_RUNTIME_DIR", ".BR $XDG_RUNTIME_DIR ,\n"},
             {"/tmp/rx77nova-UID", ".BI /tmp/rx77nova\\- UID\n"},
             {"(SIGTSTP, SIGTTIN, SIGTTOU) are refused while a\nprocessor is written",
              "(SIGTSTP, SIGTTIN, SIGTTOU) are\nrefused while a processor is written"}}) {
        EXPECT_NE(help.find(inHelp), std::string::npos) << inHelp << "\n" << help;
        EXPECT_NE(page.find(inPage), std::string::npos) << inPage;
    }
}

TEST(TermExitStatus, FailureScenesEndWithTheirNumbers)
{
    // Scenes 8 and 9 must give 0, scene 10 and above give their own number (scene 12 gives 12),
    // and scenes below 8 give -1.
    for (int n = 0; n < SceneCount; ++n) {
        const Scene scene = static_cast<Scene>(n);
        const int expected = n == 8 || n == 9 ? 0 : n >= 10 ? n : -1;
        EXPECT_EQ(ExitStatusOfScene(scene), expected) << "scene " << n;
    }
}

} // namespace
