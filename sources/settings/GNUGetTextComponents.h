#pragma once

#include <QObject>

// Component translation over widgets: the user-visible texts of a component and of everything it
// owns (texts, titles, tool and status tips, placeholders, tab captions, header items) are passed
// through gettext. The English originals are kept in the component's "GNUgettextMarker" child, so
// the component can be retranslated into any language, in any order.
//
// A text the program changes after it was translated belongs to the program from then on and is
// left alone (pages set such texts through gettext themselves).

void TranslateComponent(QObject* Component);
// Applies the current language again; does nothing when the component is already current.
// A component never translated is translated.
void RetranslateComponent(QObject* Component);

// Leaves one object (and what it owns) untranslated, e.g. a label that shows machine data.
void TP_Ignore(QObject* Object);

// Program start: ignores fonts, combo boxes and SVG icon entries, and gives the language manager
// its widget side (component translation, application windows, busy cursor, Qt's own dialog texts
// in the catalogue's language where the system has them). Call once after the
// QApplication exists and before the first window is created, so windows are seen in creation order.
//
// The application's components are, in creation order, the object this call creates (standing where
// the first icon data module stands; the language switch skips it) and then every top-level widget,
// so the main window and every later window are translated.
void InitGNUGetTextComponents();
