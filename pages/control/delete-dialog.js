// The dialog that asks before a message is deleted.
import { byId } from "./dom.js";
import { showText, t } from "./i18n.js";

let pendingAnswer = null;

// Resolves to whether the user confirmed; a newer question answers the open one with no.
export function confirmDelete(text) {
  answerDialog(false);
  // The user's text as typed, in the language's quotation marks.
  showText(byId("confirm-sub"), () => t("dialog.quoted", { text }));
  byId("confirm-modal").hidden = false;
  byId("confirm-cancel").focus();
  return new Promise((resolve) => {
    pendingAnswer = resolve;
  });
}

function answerDialog(yes) {
  const resolve = pendingAnswer;
  pendingAnswer = null;
  byId("confirm-modal").hidden = true;
  if (resolve) resolve(yes);
}

export function wireDeleteDialog() {
  byId("confirm-cancel").addEventListener("click", () => answerDialog(false));
  byId("confirm-ok").addEventListener("click", () => answerDialog(true));
}
