// The "Disc Options" sheet: the pages of the disc in the drive (titles, play
// preferences) and the general pages, applied in order when it is
// confirmed. It is the player's open dialog while it is shown; asking for it
// again brings it to the front.
#pragma once

#include "tunebay/dialogs/options_context.h"
#include "tunelib/kit/skin/bkgnd_property_sheet.h"

namespace tunebay::dialogs {

inline constexpr char kDiscOptionsCaption[] = "Disc Options   ";

class COptionsPage;

class COptionsSheet : public CBkgndPropertySheet {
  Q_OBJECT

 public:
  explicit COptionsSheet(const OptionsContext& context, QWidget* parent = nullptr);

  // The first page of that class, or null.
  template <typename Page>
  Page* FindPage() const {
    for (int i = 0; i < GetPageCount(); ++i) {
      if (auto* page = qobject_cast<Page*>(GetPage(i))) return page;
    }
    return nullptr;
  }

  // Every page is asked first; a page that refuses is shown and the sheet
  // stays open.
  void accept() override;
};

// Opens the sheet modally, or raises the player's open dialog. After the
// sheet closes the engine rebuilds its play order when random play in force
// or the play list changed.
void RunDiscOptions(const OptionsContext& context);

}  // namespace tunebay::dialogs
