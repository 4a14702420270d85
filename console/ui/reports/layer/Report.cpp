#include "reports/layer/Report.h"

#include <QLocale>

#include "widgets/FontMap.h"

namespace qv::report {

// ---- page setups

PageSetup PageSetup::letter(qreal marginMm) { return custom(215.9, 279.4, marginMm); }
PageSetup PageSetup::a4(qreal marginMm) { return custom(210.0, 297.0, marginMm); }
PageSetup PageSetup::a5(qreal marginMm) { return custom(148.0, 210.0, marginMm); }
PageSetup PageSetup::custom(qreal widthMm, qreal heightMm, qreal marginMm) {
    PageSetup p;
    p.sizeMm = QSizeF(widthMm, heightMm);
    p.marginsMm = QMarginsF(marginMm, marginMm, marginMm, marginMm);
    return p;
}

// ---- elements

Element& Element::box(qreal widthMm, qreal heightMm, Qt::Alignment horizontal) {
    rectMm.setWidth(widthMm);
    rectMm.setHeight(heightMm);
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
    Element& e = elements.emplace_back();
    e.kind = kind;
    e.name = name;
    e.rectMm = rectMm;
    return e;
}

Element& Band::addLabel(const QString& name, qreal leftMm, qreal topMm, const QString& text,
                        const QFont& font) {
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
    Element& e = add(ElementKind::DataText, name, QRectF(leftMm, topMm, 0, 0));
    e.value = std::move(value);
    e.font = font;
    return e;
}

Element& Band::addDate(const QString& name, qreal leftMm, qreal topMm, const QFont& font,
                       const QString& prefix) {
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
    e.penStyle = Qt::NoPen;
    e.fill = fill;
    return e;
}

Element& Band::addHLine(const QString& name, qreal leftMm, qreal topMm, qreal widthMm, qreal penWidthPx,
                        Qt::PenStyle style) {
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

QVector<const LaidOutItem*> Page::itemsNamed(const QString& name) const {
    QVector<const LaidOutItem*> out;
    for (const LaidOutItem& it : items)
        if (it.name == name) out.push_back(&it);
    return out;
}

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
    if (Band* b = band(type)) {
        b->heightMm = heightMm;
        return *b;
    }
    return bands_.emplace_back(type, heightMm);
}

Band& Report::pageHeader(qreal heightMm) { return ensure(BandType::PageHeader, heightMm); }
Band& Report::detail(qreal heightMm) { return ensure(BandType::Detail, heightMm); }
Band& Report::summary(qreal heightMm) { return ensure(BandType::Summary, heightMm); }

Band* Report::band(BandType type) {
    for (Band& b : bands_)
        if (b.type == type) return &b;
    return nullptr;
}

Element* Report::element(const QString& name) {
    for (Band& b : bands_)
        if (Element* e = b.element(name)) return e;
    return nullptr;
}

namespace {

// 96-dpi pixels to mm, for pictures drawn unscaled.
constexpr qreal kMmPerPx = 25.4 / 96.0;

QString textOf(const Element& e, const DataSource& source, int count, const QDate& date) {
    switch (e.kind) {
        case ElementKind::Label:
            return e.text;
        case ElementKind::DataText:
            if (e.value) return e.value();
            if (source.field) {
                const QVariant v = source.field(e.field);
                return v.isNull() ? QString() : v.toString();
            }
            return QString();
        case ElementKind::SystemDate:
            return e.text + QLocale().toString(date, QLocale::ShortFormat);
        case ElementKind::RecordCount:
            return QString::number(count);
        default:
            return QString();
    }
}

}  // namespace

QVector<Page> Report::layout() {
    QVector<Page> pages;
    detailCount_ = 0;
    const QDate date = today ? today() : QDate::currentDate();
    const qreal left = page.marginsMm.left();
    const qreal top = page.marginsMm.top();
    const qreal bottom = page.sizeMm.height() - page.marginsMm.bottom();
    constexpr qreal kSlack = 1e-6;  // sums of tenths of mm

    Band* header = band(BandType::PageHeader);
    Band* detailBand = band(BandType::Detail);
    Band* summaryBand = band(BandType::Summary);

    qreal y = top;
    bool bodyOnPage = false;

    auto place = [&](Band& b, int detailIndex) {
        Page& pg = pages.last();
        const qreal width = b.widthMm > 0 ? b.widthMm : page.contentWidthMm();
        const QPointF origin(left, y);
        auto base = [&](ItemKind kind, const QString& name) {
            LaidOutItem it;
            it.kind = kind;
            it.name = name;
            it.band = b.type;
            it.detailIndex = detailIndex;
            return it;
        };
        if (b.frame) {
            LaidOutItem it = base(ItemKind::Rect, b.name);
            it.rectMm = QRectF(origin, QSizeF(width, b.heightMm));
            it.penWidthPx = b.framePenPx;
            it.penColour = Qt::black;
            pg.items.push_back(it);
        }
        if (b.topLine != Qt::NoPen) {
            LaidOutItem it = base(ItemKind::Line, b.name);
            it.rectMm = QRectF(origin, QSizeF(width, 0));
            it.penWidthPx = 1;
            it.penStyle = b.topLine;
            it.penColour = Qt::black;
            pg.items.push_back(it);
        }
        for (const Element& e : b.elements) {
            const QRectF r = e.rectMm.translated(origin);
            switch (e.kind) {
                case ElementKind::Shape: {
                    LaidOutItem it =
                        base(e.shape == ShapeKind::Rectangle ? ItemKind::Rect : ItemKind::Line, e.name);
                    it.rectMm = r;
                    if (e.shape == ShapeKind::HorizontalLine) it.rectMm.setHeight(0);
                    if (e.shape == ShapeKind::VerticalLine) it.rectMm.setWidth(0);
                    it.penWidthPx = e.penWidthPx;
                    it.penStyle = e.penStyle;
                    it.penColour = e.penColour;
                    it.fill = e.fill;
                    pg.items.push_back(it);
                    break;
                }
                case ElementKind::Picture: {
                    LaidOutItem it = base(ItemKind::Picture, e.name);
                    it.clipMm = r;
                    it.image = e.image;
                    if (e.fit == PictureFit::Stretch || e.image.isNull()) {
                        it.rectMm = r;
                    } else {
                        const QSizeF natural(e.image.width() * kMmPerPx, e.image.height() * kMmPerPx);
                        QPointF at = r.topLeft();
                        if (e.fit == PictureFit::Centre)
                            at += QPointF((r.width() - natural.width()) / 2,
                                          (r.height() - natural.height()) / 2);
                        it.rectMm = QRectF(at, natural);
                    }
                    pg.items.push_back(it);
                    break;
                }
                default: {
                    LaidOutItem it = base(ItemKind::Text, e.name);
                    it.text = textOf(e, source, detailCount_, date);
                    it.font = e.font;
                    it.colour = e.colour;
                    it.background = e.background;
                    it.align = e.align;
                    if (!(it.align & Qt::AlignVertical_Mask)) it.align |= Qt::AlignTop;
                    it.wordWrap = e.wordWrap;
                    QRectF box = r;
                    if (box.width() <= 0 || box.height() <= 0) {
                        const QSizeF need = textSizeMm(it.text.isEmpty() ? QStringLiteral(" ") : it.text,
                                                       e.font, box.width(), e.wordWrap);
                        if (box.width() <= 0) box.setWidth(need.width());
                        if (box.height() <= 0) box.setHeight(need.height());
                    }
                    it.rectMm = box;
                    pg.items.push_back(it);
                    break;
                }
            }
        }
        y += b.heightMm;
    };

    auto newPage = [&]() {
        pages.push_back(Page());
        y = top;
        bodyOnPage = false;
        if (header) place(*header, -1);
    };
    auto fits = [&](const Band& b) { return y + b.heightMm <= bottom + kSlack; };

    newPage();
    const int rows = source.rowCount ? source.rowCount() : 1;
    for (int row = 0; row < rows; ++row) {
        if (source.moveTo) source.moveTo(row);
        if (!detailBand) continue;
        if (!fits(*detailBand) && bodyOnPage) newPage();
        ++detailCount_;
        place(*detailBand, row);
        bodyOnPage = true;
    }
    if (summaryBand) {
        if (!fits(*summaryBand) && bodyOnPage) newPage();
        place(*summaryBand, -1);
    }
    return pages;
}

}  // namespace qv::report
