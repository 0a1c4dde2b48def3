// The module's own resources, compiled from its script and loaded as data, as
// the string and template source of dialog code linked into a test.
#pragma once

#include <gtest/gtest.h>

#include "frame/resource_module.h"
#include "framework/win_app.h"
#include "platform/win32.h"

class CModuleResources {
 public:
  CModuleResources()
      : m_instance(LoadLibraryExA(PNG32_RES_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
    EXPECT_NE(m_instance, nullptr) << PNG32_RES_PATH;
    LoadResourceModule(m_instance);
    AfxSetResourceHandle(m_instance);
  }
  ~CModuleResources() {
    FreeResourceModule();
    AfxSetResourceHandle(nullptr);
    FreeLibrary(m_instance);
  }
  CModuleResources(const CModuleResources&) = delete;
  CModuleResources& operator=(const CModuleResources&) = delete;

  HINSTANCE Instance() const { return m_instance; }

 private:
  HINSTANCE m_instance;
};
