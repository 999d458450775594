#include "ui/Zavcr.h"

TfrmZAVCredits* frmZAVCredits = nullptr;

void TfrmZAVCredits::Publish(TPublished& table) {
  PUBLISH_FIELD(table, Panel1);
  PUBLISH_FIELD(table, OKButton);
  PUBLISH_FIELD(table, ProgramIcon);
  PUBLISH_FIELD(table, lblProduct);
  PUBLISH_FIELD(table, Version);
  PUBLISH_FIELD(table, lblCopyright);
  PUBLISH_FIELD(table, lblComments);
  PUBLISH_NOTIFY(table, OKButtonClick);
}

void TfrmZAVCredits::OKButtonClick(TObject*) { Close(); }
