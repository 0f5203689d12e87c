/*
 * Looks up members of a class's table by 1-based dispatch identifier, or by name with only ASCII
 * letters folded to lower case.
 */
#include "platform/automation/member_table.h"

namespace zentu::automation {

namespace {

char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

// Member names are ASCII; other characters compare exactly.
bool sameName(std::string_view member, std::u16string_view name) {
    if (member.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (lower(char16_t(static_cast<unsigned char>(member[i]))) != lower(name[i])) return false;
    return true;
}

}  // namespace

const Member* MemberTable::byId(DISPID id) const {
    // 0, negatives and anything past size() give null; id 1 is members_[0].
    if (id < 1 || size_t(id) > members_.size()) return nullptr;
    return &members_[size_t(id) - 1];
}

DISPID MemberTable::idOf(std::u16string_view name) const {
    // This is a linear scan, so with duplicate names the earlier member wins.
    for (size_t i = 0; i < members_.size(); ++i)
        if (sameName(members_[i].name, name)) return DISPID(i + 1);
    return DISPID_UNKNOWN;
}

DISPID MemberTable::idOf(std::string_view name) const { return idOf(utf8ToUtf16(name)); }

}  // namespace zentu::automation
