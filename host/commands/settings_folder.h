// The folder of the module's settings file, the Windows directory. On POSIX
// FIO_WINDIR may name it; the window layer makes only its default one.
#pragma once

// Throws an unusable-input failure naming the folder when FIO_WINDIR names
// one that does not exist: a mistyped name is the user's to mend, before the
// settings are shown or changed.
void RefuseMissingSettingsFolder();
