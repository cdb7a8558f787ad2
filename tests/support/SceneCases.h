/*
 * Three inline constexpr tables of cases, shared by every test that includes them: an event code
 * with a target mapped to the scene and the critical-stop sound, the OK button's action and next
 * scene for each scene, and the port a text of the port box yields. Each case type carries a name,
 * and its PrintTo overload writes only that name, so GoogleTest shows a parameterised case by its
 * name rather than as raw bytes. Because the tables are inline constexpr, all translation units
 * share one definition, and the cases can be checked at compile time.
 */
#pragma once
// The tables of what an event of the sequencer and the OK button lead to,
// written once for every test that checks them: the scene model's own, the
// windows' rules, and the main window as it draws them.
#include "OkSceneTable.h"
#include "Scene.h"
#include "Targets.h"

#include <optional>
#include <ostream>

// An event code (by number: the codes are fixed) with a target, the scene
// it leads to (empty: the scene on screen stays) and whether the
// critical-stop sound goes with it.
struct EventSceneCase {
    const char* name;
    int code;
    int target;
    std::optional<Scene> scene;
    bool beep;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages and
// parameter listings.
inline void PrintTo(const EventSceneCase& c, std::ostream* os) { *os << c.name; }

// The target only chooses between the CPU and DSP forms of a scene, and TargetNone takes the CPU
// form: "boot_none" (4, none) gives CpuUpdateFailed, as does "version_none" with
// CpuTransferFailed. Code 21 depends on the target in three ways: none gives NotNeeded, CPU or DSP
// gives Completed, and refused keeps the scene. Code 12 ("unknown") goes to NoAnswer, while 0, 1,
// 10, 11, 22 and -5 change nothing. Every case whose scene stays has the sound off, and so do the
// writing, question and completion scenes.
inline constexpr EventSceneCase EventSceneCases[] = {
    {"com_open", 3, TargetNone, Scene::PortUnavailable, true},
    {"boot_cpu", 4, TargetCpu, Scene::CpuUpdateFailed, true},
    {"boot_dsp", 4, TargetDsp, Scene::DspUpdateFailed, true},
    {"boot_none", 4, TargetNone, Scene::CpuUpdateFailed, true},
    {"no_answer", 5, TargetNone, Scene::NoAnswer, true},
    {"handshake_cpu", 6, TargetCpu, Scene::CpuUpdateFailed, true},
    {"handshake_dsp", 6, TargetDsp, Scene::DspUpdateFailed, true},
    {"firm_upload_cpu", 7, TargetCpu, Scene::CpuUpdateFailed, true},
    {"firm_upload_dsp", 7, TargetDsp, Scene::DspUpdateFailed, true},
    {"sys_start_cpu", 8, TargetCpu, Scene::CpuUpdateFailed, true},
    {"rom_data_cpu", 9, TargetCpu, Scene::CpuUpdateFailed, true},
    {"rom_data_dsp", 9, TargetDsp, Scene::DspUpdateFailed, true},
    {"code_10_changes_nothing", 10, TargetCpu, std::nullopt, false},
    {"code_11_changes_nothing", 11, TargetCpu, std::nullopt, false},
    {"unknown", 12, TargetCpu, Scene::NoAnswer, true},
    {"model_cpu", 13, TargetCpu, Scene::CpuUpdateFailed, true},
    {"model_dsp", 13, TargetDsp, Scene::DspUpdateFailed, true},
    {"version_cpu", 14, TargetCpu, Scene::CpuTransferFailed, true},
    {"version_dsp", 14, TargetDsp, Scene::DspTransferFailed, true},
    {"version_none", 14, TargetNone, Scene::CpuTransferFailed, true},
    {"version_answer_cpu", 15, TargetCpu, Scene::CpuUpdateFailed, true},
    {"version_answer_dsp", 15, TargetDsp, Scene::DspUpdateFailed, true},
    {"cannot_update", 16, TargetRefused, Scene::CannotUpdate, true},
    {"updating_cpu", 17, TargetCpu, Scene::WritingCpu, false},
    {"updating_dsp", 18, TargetDsp, Scene::WritingDsp, false},
    {"confirm_update", 19, TargetNone, Scene::ConfirmUpdate, false},
    {"confirm_downgrade", 20, TargetNone, Scene::ConfirmDowngrade, false},
    {"completed_none", 21, TargetNone, Scene::NotNeeded, false},
    {"completed_cpu", 21, TargetCpu, Scene::Completed, false},
    {"completed_dsp", 21, TargetDsp, Scene::Completed, false},
    {"completed_refused_keeps_scene", 21, TargetRefused, std::nullopt, false},
    {"no_event", 0, TargetNone, std::nullopt, false},
    {"code_1_changes_nothing", 1, TargetNone, std::nullopt, false},
    {"code_22_changes_nothing", 22, TargetNone, std::nullopt, false},
    {"negative_changes_nothing", -5, TargetNone, std::nullopt, false},
};

// What OK does in a scene (empty: nothing) and the scene it shows next.
struct OkSceneCase {
    const char* name;
    Scene scene;
    std::optional<OkAction> action;
    Scene next;
};

inline void PrintTo(const OkSceneCase& c, std::ostream* os) { *os << c.name; }

// Wherever action is empty, next equals scene, so OK changes nothing there, and every EndProgram
// case also keeps its scene. Show moves on: ConfirmDowngrade goes to ConfirmUpdate, and the
// failures that allow a retry (PortUnavailable, NoAnswer and both transfer failures) go back to
// PortEntry.
inline constexpr OkSceneCase OkSceneCases[] = {
    {"s00_opening_is_the_cards", Scene::Opening, std::nullopt, Scene::Opening},
    {"s01_port_entry_starts_at_the_port", Scene::PortEntry, OkAction::StartAtPort, Scene::Connecting},
    {"s02_connecting_has_no_ok", Scene::Connecting, std::nullopt, Scene::Connecting},
    {"s03_downgrade_yes_asks_to_start", Scene::ConfirmDowngrade, OkAction::Show, Scene::ConfirmUpdate},
    {"s04_confirm_yes_starts_writing", Scene::ConfirmUpdate, OkAction::Start, Scene::ConnectingToWrite},
    {"s05_connecting_to_write_has_no_ok", Scene::ConnectingToWrite, std::nullopt, Scene::ConnectingToWrite},
    {"s06_writing_cpu_has_no_ok", Scene::WritingCpu, std::nullopt, Scene::WritingCpu},
    {"s07_writing_dsp_has_no_ok", Scene::WritingDsp, std::nullopt, Scene::WritingDsp},
    {"s08_completed_ends", Scene::Completed, OkAction::EndProgram, Scene::Completed},
    {"s09_not_needed_ends", Scene::NotNeeded, OkAction::EndProgram, Scene::NotNeeded},
    {"s10_port_unavailable_retries", Scene::PortUnavailable, OkAction::Show, Scene::PortEntry},
    {"s11_no_answer_retries", Scene::NoAnswer, OkAction::Show, Scene::PortEntry},
    {"s12_cannot_update_ends", Scene::CannotUpdate, OkAction::EndProgram, Scene::CannotUpdate},
    {"s13_cpu_transfer_retries", Scene::CpuTransferFailed, OkAction::Show, Scene::PortEntry},
    {"s14_dsp_transfer_retries", Scene::DspTransferFailed, OkAction::Show, Scene::PortEntry},
    {"s15_cpu_failed_ends", Scene::CpuUpdateFailed, OkAction::EndProgram, Scene::CpuUpdateFailed},
    {"s16_dsp_failed_ends", Scene::DspUpdateFailed, OkAction::EndProgram, Scene::DspUpdateFailed},
};

// The port box's text and the port OK takes from it, 0 for none in 1 to 256.
struct PortTextCase {
    const char* name;
    const char* text;
    int port;
};

inline void PrintTo(const PortTextCase& c, std::ostream* os) { *os << c.name; }

// The expected ports say that leading blanks are skipped, a plus sign is accepted, and reading
// stops at the first non-digit ("7x" gives 7). A text that does not start with a number ("x7", "",
// "  ") gives 0, and so does any value outside 1 to 256 ("0", "257", "-3").
inline constexpr PortTextCase PortTextCases[] = {
    {"blanks_around", " 7 ", 7}, {"leading_zero", "07", 7},   {"trailing_letter", "7x", 7},
    {"plus_sign", "+9", 9},      {"lowest", "1", 1},          {"highest", "256", 256},
    {"leading_letter", "x7", 0}, {"zero", "0", 0},            {"above_range", "257", 0},
    {"negative", "-3", 0},       {"empty", "", 0},            {"blanks_only", "  ", 0},
};
