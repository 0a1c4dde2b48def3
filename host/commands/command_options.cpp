// fiohost options: the module's Save Options dialog over the saved options,
// operated by the scripted user as a person would: the named controls set,
// the colour chosen through the swatch button and the chooser, then a button
// pressed. Options the dialog accepts are saved when the module unloads.
#include <cstdio>
#include <optional>
#include <string>

#include "resources/resource_ids.h"
#include "host/text/code_page.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/commands/dialog_choice.h"
#include "host/host_failure.h"
#include "host/files/host_files.h"
#include "host/module/module_loader.h"
#include "host/commands/settings_folder.h"
#ifndef _WIN32
#include "host/files/screenshot_output.h"
#include "platform/fio_dialog_script.h"
#endif

namespace {

constexpr OptionSpec kOptions[] = {{"--interlace", true}, {"--description", true},
                                   {"--compress", true},  {"--background", true},
                                   {"--press", true},     {"--screenshot", true}};

constexpr NamedChoice kSwitches[] = {{"off", 0}, {"on", 1}};
constexpr NamedChoice kCompressions[] = {{"more", IDC_COMPRESS_MORE},
                                         {"faster", IDC_COMPRESS_FASTER}};
enum Press { kPressOk, kPressCancel, kPressClose };
constexpr NamedChoice kPresses[] = {
    {"ok", kPressOk}, {"cancel", kPressCancel}, {"close", kPressClose}};

// What the user does in the dialog, in this order.
struct OptionsScript {
  std::optional<int> interlace;
  std::optional<std::string> description;  // in the module's code page
  std::optional<int> compression;          // the radio button to click
  std::optional<COLORREF> background;
#ifndef _WIN32
  CScreenshotOutput* screenshot = nullptr;
#endif
  int press = kPressOk;
};

#ifndef _WIN32
// Runs once the dialog shows the saved options: the check box is clicked only
// when its state differs from the one asked for, and an indeterminate box
// takes two clicks to be cleared.
void PlayOptionsScript(HWND dialog, void* context) {
  const auto* script = static_cast<const OptionsScript*>(context);
  if (script->interlace) {
    const UINT state = IsDlgButtonChecked(dialog, IDC_INTERLACE);
    const bool wantOn = *script->interlace != 0;
    if (wantOn ? state != BST_CHECKED : state != BST_UNCHECKED) FioScriptClick(IDC_INTERLACE);
    if (!wantOn && state == BST_INDETERMINATE) FioScriptClick(IDC_INTERLACE);
  }
  if (script->description) FioScriptSetText(IDC_DESCRIPTION, script->description->c_str());
  if (script->compression) FioScriptClick(*script->compression);
  if (script->background) {
    FioScriptClick(IDC_BACKGROUND_COLOR);
    FioScriptChooseColor(*script->background);
  }
  if (script->screenshot) script->screenshot->QueueShot();
  switch (script->press) {
    case kPressOk:
      FioScriptClick(IDOK);
      break;
    case kPressCancel:
      FioScriptClick(IDCANCEL);
      break;
    case kPressClose:
      FioScriptClose();
      break;
  }
}
#endif

OptionsScript ParseOptionsScript(const CommandArgs& args) {
  OptionsScript script;
  if (const std::string* v = args.Value("--interlace")) {
    script.interlace = ParseChoice("--interlace", *v, kSwitches);
  }
  if (const std::string* v = args.Value("--description")) {
    script.description = DescriptionFromTyped("options: --description", *v);
  }
  if (const std::string* v = args.Value("--compress")) {
    script.compression = ParseChoice("--compress", *v, kCompressions);
  }
  if (const std::string* v = args.Value("--background")) {
    const RgbTriple rgb = ParseRgbHex("--background", *v);
    script.background = RGB(rgb.red, rgb.green, rgb.blue);
  }
  if (const std::string* v = args.Value("--press"))
    script.press = ParseChoice("--press", *v, kPresses);
  return script;
}

}  // namespace

void RunOptions(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("options", input.args, kOptions, 0, 0);
  // Parsed on both targets, so that a bad value is refused alike; only the
  // POSIX window layer plays it.
  [[maybe_unused]] OptionsScript script = ParseOptionsScript(args);
#ifdef _WIN32
  // On Windows the dialog is the real one, for a person to operate.
  if (!args.options.empty()) RefuseScriptedDialog("options", args.options.begin()->first);
#endif
  const std::string* screenshot = args.Value("--screenshot");
  if (screenshot) RefuseModuleFile(input.modulePath, *screenshot);
  // The accepted options are saved there when the module unloads.
  RefuseMissingSettingsFolder();
  CFioModule module(input.modulePath);
#ifndef _WIN32
  std::optional<CScreenshotOutput> shot;
  if (screenshot) script.screenshot = &shot.emplace(*screenshot);
  FioScriptClear();
  FioScriptCall(PlayOptionsScript, &script);
#else
  RefuseWithoutDisplay("options");
#endif
  const int32_t result = module.ShowDlgSaveOption();
#ifndef _WIN32
  if (shot) shot->ThrowFailure();
#endif
  if (result == -1) ThrowRefused(module.Path(), "the module cannot show its Save Options dialog");
#ifndef _WIN32
  // Pressing OK over valid options accepts them; 0 then means there was no dialog.
  if (result == 0 && script.press == kPressOk) {
    ThrowRefused(module.Path(), "the Save Options dialog did not accept the options");
  }
  if (FioScriptFailures() != 0) {
    ThrowRefused(module.Path(), "the dialog did not take every scripted action");
  }
  if (shot) shot->Finish();
  // Standard output that carries the picture carries nothing else.
  if (shot && shot->TakesStandardOutput()) return;
#endif
  std::printf("result: %d\n", result);
}
