/*
 * Holds a report's definition: page sizes and margins in millimetres, bands of elements, and
 * lookups by name over bands and laid-out pages. Element setters return the element, so calls can
 * be chained. Band's add helpers append a default element, fill in the fields for its kind and
 * return it for further setup. A report keeps one band per type: ensure reuses a band that already
 * exists and changes only its height. The name lookups return the first match in insertion order;
 * nothing checks that names are unique.
 */
#include "reports/layer/Report.h"

namespace qv::report {

// ---- page setups

PageSetup PageSetup::letter(qreal marginMm) { return custom(215.9, 279.4, marginMm); }
PageSetup PageSetup::a4(qreal marginMm) { return custom(210.0, 297.0, marginMm); }
PageSetup PageSetup::a5(qreal marginMm) { return custom(148.0, 210.0, marginMm); }
// The same margin goes on all four sides.
PageSetup PageSetup::custom(qreal widthMm, qreal heightMm, qreal marginMm) {
    PageSetup p;
    p.sizeMm = QSizeF(widthMm, heightMm);
    p.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    return p;
}

// ---- elements

Element& Element::box(qreal widthMm, qreal heightMm, Qt::Alignment horizontal) {
    // Keeps the element's position and sets only its size and alignment.
    rectMm.setWidth(widthMm);
    rectMm.setHeight(heightMm);
    // The horizontal alignment is always replaced; the vertical one comes from the argument only
    // when the argument has one. Example: with AlignBottom | AlignLeft, box(w, h, AlignRight)
    // gives AlignRight | AlignBottom.
    const Qt::Alignment vertical = (horizontal & Qt::AlignVertical_Mask)
                                       ? (horizontal & Qt::AlignVertical_Mask)
                                       : (align & Qt::AlignVertical_Mask);
    align = (horizontal & Qt::AlignHorizontal_Mask) | vertical;
    return *this;
}
Element& Element::inColour(const QColor& c) {
    colour = c;
    return *this;
}
Element& Element::opaque(const QColor& bg) {
    background = bg;
    return *this;
}
Element& Element::wrapped() {
    wordWrap = true;
    return *this;
}
Element& Element::pen(qreal widthPx, Qt::PenStyle style) {
    penWidthPx = widthPx;
    penStyle = style;
    return *this;
}
Element& Element::filled(const QColor& c) {
    fill = c;
    return *this;
}

// ---- bands

Element& Band::add(ElementKind kind, const QString& name, const QRectF& rectMm) {
    // Every add helper below starts from this default element and sets only the fields its kind
    // uses.
    Element& e = elements.emplace_back();
    e.kind = kind;
    e.name = name;
    e.rectMm = rectMm;
    return e;
}

Element& Band::addLabel(const QString& name, qreal leftMm, qreal topMm, const QString& text,
                        const QFont& font) {
    // Text elements start with no size at their left and top corner; box gives them one.
    Element& e = add(ElementKind::Label, name, QRectF(leftMm, topMm, 0, 0));
    e.text = text;
    e.font = font;
    return e;
}

Element& Band::addField(const QString& name, qreal leftMm, qreal topMm, const QString& field,
                        const QFont& font) {
    Element& e = add(ElementKind::DataText, name, QRectF(leftMm, topMm, 0, 0));
    e.field = field;
    e.font = font;
    return e;
}

Element& Band::addValue(const QString& name, qreal leftMm, qreal topMm, std::function<QString()> value,
                        const QFont& font) {
    // A data text like addField, but its text comes from the callback instead of a field name.
    Element& e = add(ElementKind::DataText, name, QRectF(leftMm, topMm, 0, 0));
    e.value = std::move(value);
    e.font = font;
    return e;
}

Element& Band::addDate(const QString& name, qreal leftMm, qreal topMm, const QFont& font,
                       const QString& prefix) {
    // For a date, text holds the prefix shown before it.
    Element& e = add(ElementKind::SystemDate, name, QRectF(leftMm, topMm, 0, 0));
    e.text = prefix;
    e.font = font;
    return e;
}

Element& Band::addCount(const QString& name, qreal leftMm, qreal topMm, const QFont& font) {
    Element& e = add(ElementKind::RecordCount, name, QRectF(leftMm, topMm, 0, 0));
    e.font = font;
    return e;
}

Element& Band::addRect(const QString& name, const QRectF& rectMm, qreal penWidthPx) {
    Element& e = add(ElementKind::Shape, name, rectMm);
    e.shape = ShapeKind::Rectangle;
    e.penWidthPx = penWidthPx;
    return e;
}

Element& Band::addFilledRect(const QString& name, const QRectF& rectMm, const QColor& fill) {
    Element& e = add(ElementKind::Shape, name, rectMm);
    e.shape = ShapeKind::Rectangle;
    // No pen, so only the fill is drawn.
    e.penStyle = Qt::NoPen;
    e.fill = fill;
    return e;
}

Element& Band::addHLine(const QString& name, qreal leftMm, qreal topMm, qreal widthMm, qreal penWidthPx,
                        Qt::PenStyle style) {
    // A zero-height rectangle: its width is the line's length. addVLine does the same with a zero
    // width.
    Element& e = add(ElementKind::Shape, name, QRectF(leftMm, topMm, widthMm, 0));
    e.shape = ShapeKind::HorizontalLine;
    e.penWidthPx = penWidthPx;
    e.penStyle = style;
    return e;
}

Element& Band::addVLine(const QString& name, qreal leftMm, qreal topMm, qreal heightMm, qreal penWidthPx,
                        Qt::PenStyle style) {
    Element& e = add(ElementKind::Shape, name, QRectF(leftMm, topMm, 0, heightMm));
    e.shape = ShapeKind::VerticalLine;
    e.penWidthPx = penWidthPx;
    e.penStyle = style;
    return e;
}

Element& Band::addPicture(const QString& name, const QRectF& rectMm, PictureFit fit) {
    Element& e = add(ElementKind::Picture, name, rectMm);
    e.fit = fit;
    return e;
}

// Returns the first element with the name, or nullptr when there is none.
Element* Band::element(const QString& name) {
    for (Element& e : elements)
        if (e.name == name) return &e;
    return nullptr;
}

// ---- pages

const LaidOutItem* Page::item(const QString& name, int detailIndex) const {
    for (const LaidOutItem& it : items)
        if (it.name == name && (detailIndex == -2 || it.detailIndex == detailIndex)) return &it;
    return nullptr;
}

// Every item with the name, in the page's item order.
QVector<const LaidOutItem*> Page::itemsNamed(const QString& name) const {
    QVector<const LaidOutItem*> out;
    for (const LaidOutItem& it : items)
        if (it.name == name) out.push_back(&it);
    return out;
}

// Only Text items are included; shapes and pictures are skipped.
QStringList Page::texts() const {
    QStringList out;
    for (const LaidOutItem& it : items)
        if (it.kind == ItemKind::Text) out << it.text;
    return out;
}

// ---- report

Report::Report(const QString& name) : name(name) {}
Report::~Report() = default;

Band& Report::ensure(BandType type, qreal heightMm) {
    // One band per type: detail(8) followed by detail(10) leaves a single detail band 10 high,
    // with its elements kept.
    if (Band* b = band(type)) {
        b->heightMm = heightMm;
        return *b;
    }
    return bands_.emplace_back(type, heightMm);
}

Band& Report::pageHeader(qreal heightMm) { return ensure(BandType::PageHeader, heightMm); }
Band& Report::detail(qreal heightMm) { return ensure(BandType::Detail, heightMm); }
Band& Report::summary(qreal heightMm) { return ensure(BandType::Summary, heightMm); }

// Returns nullptr when no band of that type has been added.
Band* Report::band(BandType type) {
    for (Band& b : bands_)
        if (b.type == type) return &b;
    return nullptr;
}

Element* Report::element(const QString& name) {
    // Searches the bands in the order they were added, so a name used in two bands finds the
    // earlier one.
    for (Band& b : bands_)
        if (Element* e = b.element(name)) return e;
    return nullptr;
}

}  // namespace qv::report
