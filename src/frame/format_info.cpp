/*
 * Locks the host's global block and writes the PNG format's record into it field by field, taking
 * the name from the string resources.
 */
#include "frame/format_info.h"

#include "resources/resource_ids.h"
#include "frame/resource_module.h"
#include "records/host_records.h"

void FillPngFormatInfo(HGLOBAL block) {
  CLockedBlock locked(block);
  CRecordView record = locked.View();
  using namespace FormatInfo;
  record.Set<InfoVersion>(303);
  record.Set<InfoVersion2>(303);
  record.Set<PresetLong4>(1);
  record.Set<PresetLong8>(1);
  record.Set<PresetLong12>(0);
  record.Set<PresetLong16>(1);
  record.Set<PresetLong20>(0);
  record.Set<PresetLong24>(0);
  record.SetText<Extension>("PNG");
  // The buffer has the field's width, so a longer string is cut to leave room for its terminator;
  // a missing one gives an empty name.
  char name[FormatName::width];
  LoadModuleString(IDS_FORMAT_NAME, name, sizeof name);
  record.SetText<FormatName>(name);
  record.Set<PresetLong80>(1);
  record.Set<PresetLong84>(0);
  record.Set<PresetLong88>(0);
  record.Set<PresetWord92>(40);
}
