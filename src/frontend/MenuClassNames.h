// The names of the menu classes by their identity records, for the menu
// scripts and the debug lines: the program's screens and the menus
// module's register theirs (the records themselves stay as they are).
#pragma once

class MenuInfo;
class MenuBase;

namespace MenuClassNames {
// Adds or renames a class; false when the table is full.
bool Register(const MenuInfo* info, const char* name);
// Forgets the classes of a name (the module's, when it is unloaded).
void Unregister(const MenuInfo* info);
// The registered name of the record, null when none.
const char* Find(const MenuInfo* info);
// The name of the object's class, or of its nearest registered base; null
// when none is registered.
const char* Of(const MenuBase* object);
// True when the object's class is the named one or derives from it.
bool IsA(const MenuBase* object, const char* name);
}  // namespace MenuClassNames
