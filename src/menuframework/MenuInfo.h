// Class identity records. Every menu class (screens, popups, entries, and the
// career's news stories) carries one static record naming its class number
// and its base class's record; code asks these records what an object is in
// place of run-time type information. The menus module sees the same records
// through the exported symbols, so the numbers are part of its interface.
#pragma once

#include <cstdint>

class MenuInfo {
public:
    using Id = std::int32_t;

    constexpr MenuInfo(Id id, const MenuInfo* parent) : m_Id(id), m_Parent(parent) {}
    virtual ~MenuInfo() = default;
    MenuInfo(const MenuInfo&) = delete;
    MenuInfo& operator=(const MenuInfo&) = delete;

    Id GetId() const { return m_Id; }
    const MenuInfo* GetParent() const { return m_Parent; }

    // True when this record's own number is `id`.
    bool Is(Id id) const { return m_Id == id; }
    // Walks the base records only (not this one): true at the first whose
    // number is `id`, false at the root.
    bool IsDerivedFrom(Id id) const {
        for (const MenuInfo* p = m_Parent; p != nullptr; p = p->m_Parent) {
            if (p->m_Id == id) return true;
        }
        return false;
    }
    // The class test: the record is the class or one derived from it.
    bool IsA(Id id) const { return Is(id) || IsDerivedFrom(id); }

private:
    Id m_Id;
    const MenuInfo* m_Parent;
};

// The root of every menu item and news story, inherited virtually so that a
// class reached along several paths holds one record.
class MenuBase {
public:
    MenuBase() = default;
    explicit MenuBase(const MenuInfo* info) : m_pInfo(info) {}
    virtual ~MenuBase() = default;

    const MenuInfo* GetInfo() const { return m_pInfo; }
    // False for an object without a record.
    bool IsA(MenuInfo::Id id) const { return m_pInfo != nullptr && m_pInfo->IsA(id); }

protected:
    void SetInfo(const MenuInfo* info) { m_pInfo = info; }

private:
    const MenuInfo* m_pInfo = nullptr;
};

// The class numbers of the framework's own classes; the screens' numbers
// are given where the screens are made.
namespace MenuIds {
enum : MenuInfo::Id {
    kMenuItem = 1, kDumbItem = 2, kSelectionBase = 4, kSelectionItem = 5, kFunctionItem = 22, kSlider = 24,
    kStatSlider = 25, kTableMenuItem = 27, kTextItem = 28, kMenu = 58, kPopupMenu = 59, kTablePopupMenu = 62,
    kConfirmPopup = 90, kNonconfirmBoxPopup = 102, kTwinMenu = 153, kTwinConfirmItem = 23,
    kSortableTablePopupMenu = 72, kTablePopupMenuWithScrollBar = 84, kSimpleTablePopupMenuWithScrollBar = 85,
    kMultiLineEditableTextPopupMenuWithCursor = 142,
};
}  // namespace MenuIds
