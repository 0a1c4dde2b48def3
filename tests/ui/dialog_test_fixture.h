// The module loaded from a directory of its own, with a Windows directory of
// its own for the settings and the regional settings, and an empty script
// queue; the dialogs run through the module's exports.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/fio_dialog_script.h"
#include "platform/scoped_environment.h"
#include "support/loaded_module.h"

class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(ModuleDirectory());
    std::filesystem::copy_file(FIO_MODULE_PATH, ModuleDirectory() / "PNG32.fio");
    FioScriptClear();
    FioClearHelpRequests();
  }
  void TearDown() override {
    module_.reset();
    FioScriptClear();
  }

  std::filesystem::path ModuleDirectory() const {
    return std::filesystem::path(dir_.path()) / "module";
  }
  std::filesystem::path WindowsDirectory() const { return dir_.path(); }

  // A resource module beside the module, as "PNGRES.DLL".
  void AddResourceModule(const char* path) {
    std::filesystem::copy_file(path, ModuleDirectory() / "PNGRES.DLL");
  }
  void WriteWinIni(const std::string& text) { fiowin_test::WriteAll(dir_ / "WIN.INI", text); }
  void WriteSettings(const std::string& text) {
    fiowin_test::WriteAll(dir_ / "Tamso32.INI", "[PNG]\n" + text);
  }
  std::string Setting(const char* key) {
    char value[300];
    GetPrivateProfileStringA("PNG", key, "<absent>", value, sizeof value, "Tamso32.INI");
    return value;
  }

  CLoadedModule& Module() {
    if (!module_)
      module_ = std::make_unique<CLoadedModule>((ModuleDirectory() / "PNG32.fio").c_str());
    return *module_;
  }
  // Unloading saves the settings.
  void Unload() { module_.reset(); }

  fiowin_test::ScopedTempDir dir_;
  fiowin_test::ScopedEnv windir_{"FIO_WINDIR", dir_.path().c_str()};
  fiowin_test::ScopedEnv locale_{"LC_ALL", "C"};
  fiowin_test::ScopedEnv screen_{"FIO_SCREEN", "1024x768"};
  fiowin_test::ScopedEnv workArea_{"FIO_WORK_AREA", nullptr};
  fiowin_test::ScopedEnv version_{"FIO_WINDOWS_VERSION", nullptr};

 private:
  std::unique_ptr<CLoadedModule> module_;
};

// Runs f(window) inside the next modal dialog, at this point of the script.
template <class F>
void QueueCall(F& f) {
  FioScriptCall([](HWND window, void* context) { (*static_cast<F*>(context))(window); }, &f);
}
