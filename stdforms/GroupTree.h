#pragma once
// What the forms with a group tree share: the caption entries of the tree commands and of
// the view choice, the in-place editor after a tree command, and immediate posting of an
// edited group name.
#include "stdforms/GuideCommon.h"

namespace vel::stdforms {

extern const TResourceTable GroupTreeEntries;

// The view choice (caption, hint and its three items, replaced in place) of the named combo.
void ApplyViewChoice(TComponent *Form, const QString &ComboName, int Lang);
// Focuses GroupsTreeList and opens its in-place editor on the focused group.
void EditGroupInPlace(TComponent *Form);
// An edited group name posts when the editor closes (not while the form is designed).
void PostGroupEditsAtOnce(TKRForm *Form);

} // namespace vel::stdforms
