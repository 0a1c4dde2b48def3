// fiohost props: the module's Properties dialog for a file, operated by the
// scripted user; prints each value field as the dialog holds it, then the result.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "host/text/code_page.h"
#include "host/commands/command_line.h"
#include "host/commands/commands.h"
#include "host/commands/dialog_choice.h"
#include "host/host_failure.h"
#include "host/files/host_files.h"
#include "host/module/png_input.h"
#ifndef _WIN32
#include "host/files/screenshot_output.h"
#include "platform/fio_dialog_script.h"
#endif

namespace {

constexpr OptionSpec kOptions[] = {
    {"--prev", false}, {"--next", false}, {"--press", true}, {"--screenshot", true}};

enum Press { kPressOk, kPressEscape, kPressClose, kPressPrev, kPressNext, kPressEnter };
constexpr NamedChoice kPresses[] = {{"ok", kPressOk},       {"escape", kPressEscape},
                                    {"close", kPressClose}, {"prev", kPressPrev},
                                    {"next", kPressNext},   {"enter", kPressEnter}};

// The value fields in the template's order.
constexpr int kValueFields[] = {IDC_DATA_TYPE,  IDC_WIDTH,     IDC_HEIGHT,   IDC_RESOLUTION,
                                IDC_IMAGE_SIZE, IDC_FILE_NAME, IDC_FORMAT,   IDC_COMPRESSION,
                                IDC_PREVIEW,    IDC_FILE_SIZE, IDC_READABLE, IDC_TRANSPARENT_COLOR,
                                IDC_INTERLACED};

#ifndef _WIN32
// "id: text", without the blanks that a field's text may end with (the
// transparent colour's has one).
std::string FieldLine(int id, std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return std::to_string(id) + ":" + (text.empty() ? "" : " ") + text;
}

void ReadValueFields(HWND dialog, void* context) {
  auto* lines = static_cast<std::vector<std::string>*>(context);
  for (int id : kValueFields) {
    char text[300];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    lines->push_back(FieldLine(id, ShownModuleText(text)));
  }
}

void QueuePress(int press) {
  switch (press) {
    case kPressOk:
      FioScriptClick(IDOK);
      break;
    case kPressEscape:
      FioScriptPressKey(FIO_KEY_ESCAPE);
      break;
    case kPressClose:
      FioScriptClose();
      break;
    case kPressPrev:
      FioScriptClick(IDC_PREV);
      break;
    case kPressNext:
      FioScriptClick(IDC_NEXT);
      break;
    case kPressEnter:
      FioScriptPressKey(FIO_KEY_ENTER);
      break;
  }
}
#endif

// A button that the flags leave hidden or disabled takes no press; a user who
// asks for one is told so instead of the dialog's closing otherwise. The
// dialog hides Prev and Next when neither is asked for, and shows both when
// one is, the other disabled.
void RefuseDisabledPress(int press, const CommandArgs& args) {
  const bool prev = args.Has("--prev"), next = args.Has("--next");
  if ((press == kPressPrev || press == kPressNext) && !prev && !next) {
    ThrowUsage(std::string("props: --press ") + (press == kPressPrev ? "prev" : "next") +
               ": the Prev and Next buttons are hidden without --prev or --next");
  }
  if (press == kPressPrev && !prev) {
    ThrowUsage("props: --press prev: the Prev button is disabled without --prev");
  }
  if (press == kPressNext && !next) {
    ThrowUsage("props: --press next: the Next button is disabled without --next");
  }
}

}  // namespace

void RunProps(const CommandInput& input) {
  CommandArgs args = ParseCommandArgs("props", input.args, kOptions, 1, 1);
  const std::string* pressName = args.Value("--press");
  const int press = pressName ? ParseChoice("--press", *pressName, kPresses) : kPressOk;
  RefuseDisabledPress(press, args);
  const std::string* screenshot = args.Value("--screenshot");
  const std::string& path = args.positionals[0];
#ifdef _WIN32
  // On Windows the dialog is the real one, for a person to operate.
  (void)press;
  if (screenshot) RefuseScriptedDialog("props", "--screenshot");
  if (pressName) RefuseScriptedDialog("props", "--press");
#else
  if (screenshot) {
    RefuseSameFile(path, *screenshot);
    RefuseModuleFile(input.modulePath, *screenshot);
  }
#endif

  CFioModule module(input.modulePath);
  CInspectedFile file = InspectFile(module, path);
  std::vector<std::string> fields;
#ifndef _WIN32
  std::optional<CScreenshotOutput> shot;
  if (screenshot) shot.emplace(*screenshot);
  FioScriptClear();
  if (shot) shot->QueueShot();
  FioScriptCall(ReadValueFields, &fields);
  QueuePress(press);
#else
  RefuseWithoutDisplay("props");
#endif
  const int32_t result = module.ShowDlgFileData(file.record.Get(), args.Has("--prev") ? 1 : 0,
                                                args.Has("--next") ? 1 : 0);
#ifndef _WIN32
  if (shot) shot->ThrowFailure();
#endif
  if (result == 0) ThrowRefused(file.path, "the module cannot show its Properties dialog");
#ifndef _WIN32
  if (FioScriptFailures() != 0)
    ThrowRefused(file.path, "the dialog did not take every scripted action");
  if (shot) shot->Finish();
  // Standard output that carries the picture carries nothing else.
  if (shot && shot->TakesStandardOutput()) return;
#endif
  for (const std::string& line : fields) std::printf("%s\n", line.c_str());
  std::printf("result: %d\n", result);
}
