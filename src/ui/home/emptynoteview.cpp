/*
 * Fills the editor area with a picture and a text that depends on whether the library holds notes.
 * One constructor builds the column and leaves it in the state for an empty library; the other
 * builds on it and then keeps it in step with the library's list through setLibraryHasNotes.
 * Colours, picture and the markup of the smaller text are all set in applyTheme, which runs once
 * at construction and again at each appearance change.
 */
#include "ui/home/emptynoteview.h"

#include "app/notelibrary.h"
#include "app/screenmetrics.h"
#include "app/statevalue.h"
#include "app/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tivra::ui::home {

namespace ColorAsset = app::ColorAsset;
using app::FontFace;
using app::Theme;

const QString EmptyNoteView::headline =
    QStringLiteral("You don\u2019t have any notes yet\nClick on the note icon to start writing your note.");
const QString EmptyNoteView::detail = QStringLiteral(
    "Start creating your new notes effortlessly with our intuitive interface, designed to help "
    "you capture and organize your thoughts seamlessly");
const QString EmptyNoteView::selectHeadline = QStringLiteral("Select a note to read or edit it.");

namespace {
constexpr int pictureSize = 246;
constexpr int detailSize = 14;
constexpr int detailExtraLineSpace = 3;

/// True when `state` holds a stored note (Recently Deleted aside). While the first load runs, the
/// counts already cover every folder when the list holds only the first screen's notes.
bool holdsNotes(const app::StateValue& state) {
    return !state.library().notesList().isEmpty() || !state.library().noteCounts().isEmpty();
}
} // namespace

// Delegates to the other constructor first, so the labels exist before setLibraryHasNotes changes
// them.
EmptyNoteView::EmptyNoteView(const app::StateValue& state, QWidget* parent) : EmptyNoteView(parent) {
    setLibraryHasNotes(holdsNotes(state));
    // The lambda keeps a reference to `state`, which is why the state has to outlive the view. The
    // note counts are read again here too, whenever the list reports a change.
    connect(&state.library(), &app::NoteLibrary::notesListChanged, this,
            [this, &state] { setLibraryHasNotes(holdsNotes(state)); });
}

EmptyNoteView::EmptyNoteView(QWidget* parent)
    : QWidget(parent), m_picture(new QLabel(this)), m_headline(new QLabel(headline, this)),
      m_detail(new QLabel(this)) {
    setObjectName(QStringLiteral("EmptyNoteView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(30);
    column->addStretch(1);

    m_picture->setFixedSize(pictureSize, pictureSize);
    m_picture->setAccessibleName(QStringLiteral("No note selected"));
    column->addWidget(m_picture, 0, Qt::AlignHCenter);

    m_headline->setFont(Theme::font(FontFace::Medium, 24));
    m_headline->setAlignment(Qt::AlignCenter);
    m_headline->setWordWrap(true);
    column->addWidget(m_headline);

    m_detail->setFont(Theme::font(FontFace::Regular, detailSize));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    // The label's own text is HTML, so assistive tools are given the plain wording instead.
    m_detail->setAccessibleName(detail);
    column->addWidget(m_detail);
    column->addStretch(1);

    // Without a screen there is no visible frame to measure, and the view then keeps Qt's default
    // maximum size.
    if (app::ScreenMetrics::hasScreen())
        setMaximumSize(app::ScreenMetrics::visibleSize());

    applyTheme();
    connect(&Theme::shared(), &Theme::appearanceChanged, this, &EmptyNoteView::applyTheme);
}

// Switches heading and detail together, so the two texts do not contradict each other. The detail
// is only hidden, and its text stays ready for when the library becomes empty again.
void EmptyNoteView::setLibraryHasNotes(bool hasNotes) {
    m_libraryHasNotes = hasNotes;
    m_headline->setText(hasNotes ? selectHeadline : headline);
    // The invitation to start writing is for a library without notes.
    m_detail->setVisible(!hasNotes);
}

QString EmptyNoteView::headlineText() const {
    return m_headline->text();
}

void EmptyNoteView::applyTheme() {
    m_picture->setPixmap(
        Theme::pixmap(QStringLiteral("IconEmptyNote"), QSize(pictureSize, pictureSize), devicePixelRatioF()));
    QPalette headlinePalette = m_headline->palette();
    headlinePalette.setColor(QPalette::WindowText, Theme::color(ColorAsset::textColorBlack));
    m_headline->setPalette(headlinePalette);

    // Grey (at full strength: at half opacity it was too faint to read), with a little extra room
    // between the lines.
    const QColor grey = Theme::color(ColorAsset::gray);
    QPalette detailPalette = m_detail->palette();
    detailPalette.setColor(QPalette::WindowText, grey);
    m_detail->setPalette(detailPalette);
    // Measured from the label's font, so the font must be set before applyTheme first runs. With a
    // natural line spacing of 17 pixels, for example, the result is 20.
    const int lineHeight = QFontMetrics(m_detail->font()).lineSpacing() + detailExtraLineSpace;
    // QLabel has no line spacing setting for plain text, so the text is wrapped in a div with a
    // line height. The detail is escaped to keep its characters from being read as markup, and it
    // is inserted last so that the earlier arg() call cannot touch it.
    m_detail->setText(QStringLiteral("<div style=\"line-height:%1px;\">%2</div>")
                          .arg(lineHeight)
                          .arg(detail.toHtmlEscaped()));
}

} // namespace tivra::ui::home
