/*
 * Tests that DBGrid shows a qv::Table's rows through its model in index order, follows the table's
 * current record with its selection, and moves the table when a row is clicked. GridFixture builds
 * an integer table indexed on Numero holding 30, 10 and 20, then binds three columns, two of them
 * hidden. Column visibility and widths set on the grid must survive closing and reopening the
 * table, and a grid with no column list follows the table's fields.
 */
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "Table.h"
#include "TestDoubles.h"

namespace {

struct GridFixture : ::testing::Test {
    GridFixture() {
        // Regional is never bound, so the grid shows three columns, and the index on Numero makes
        // the rows appear as 10, 20, 30.
        for (const char* f : {"Numero", "Lote", "Lan", "Regional"}) table.addField(f, qv::FieldType::Integer);
        table.setIndexFieldNames("Numero");
        table.createDataSet();
        for (int n : {30, 10, 20}) add(n);
        // Each column gives field, title, alignment and width; a trailing false hides the column,
        // and an empty title falls back to the field name, as the header checks show.
        grid.bind(&table, {{"Numero", "Cartela", Qt::AlignRight, 59},
                           {"Lote", "", Qt::AlignRight, 46, false},
                           {"Lan", "", Qt::AlignRight, 33, false}});
        grid.resize(300, 200);
        grid.show();
    }
    void add(int n) {
        table.insert();
        table.setValue("Numero", n);
        // Lote is n / 10, so row 30 shows 3.
        table.setValue("Lote", n / 10);
        table.post();
    }
    int selectedRow() const {
        auto rows = grid.selectionModel()->selectedRows();
        // -1 means no single row is selected, whether none or several are.
        return rows.size() == 1 ? rows[0].row() : -1;
    }
    // wf is declared before table, so it is built before the table and destroyed after it.
    qvtest::WorkFolder wf;
    qv::Table table{"Validadas.cds", qv::realFileSystem()};
    DBGrid grid;
};

}  // namespace

TEST_F(GridFixture, ShowsTheTableRowsInIndexOrderWithoutCopying) {
    QAbstractItemModel* m = grid.model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Cartela");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Lote");
    EXPECT_EQ(m->data(m->index(0, 0)).toInt(), 10);
    EXPECT_EQ(m->data(m->index(2, 0)).toInt(), 30);
    EXPECT_EQ(m->data(m->index(2, 1)).toInt(), 3);

    add(15);
    EXPECT_EQ(m->rowCount(), 4);
    // The new row 15 appears at index 1 without any rebinding, and the posted row becomes the
    // selected one.
    EXPECT_EQ(m->data(m->index(1, 0)).toInt(), 15);
    EXPECT_EQ(selectedRow(), 1) << "the posted row is the current one";
    table.first();
    table.deleteCurrent();
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(m->index(0, 0)).toInt(), 15);
    table.deleteAll();
    EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(GridFixture, SelectionFollowsTheTableAndPickingARowMovesIt) {
    table.last();
    EXPECT_EQ(selectedRow(), 2);
    table.prior();
    EXPECT_EQ(selectedRow(), 1);

    QSignalSpy scrolls(&table, &qv::Table::afterScroll);
    int recNoAtClick = 0;
    QString clickedField;
    QObject::connect(&grid, &DBGrid::cellClicked, [&](const QString& field) {
        recNoAtClick = table.recNo();
        clickedField = field;
    });
    int recNoAtDoubleClick = 0;
    QObject::connect(&grid, &QAbstractItemView::doubleClicked, [&] { recNoAtDoubleClick = table.recNo(); });

    // recNo is 1-based while model rows are 0-based, so clicking row 0 makes recNo 1; the table
    // moves, and afterScroll fires once, before cellClicked runs.
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(table.recNo(), 1);
    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_EQ(recNoAtClick, 1) << "the table moved before the click handler ran";
    EXPECT_EQ(clickedField, "Numero");
    const QPoint third = grid.visualRect(grid.model()->index(2, 0)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(recNoAtDoubleClick, 3);
}

TEST_F(GridFixture, ColumnSettingsSurviveReopeningTheTable) {
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.columnWidth(0), 59);
    grid.setColumnVisible("Lote", true);
    grid.setFieldWidth("Lote", 46);
    ASSERT_TRUE(table.close().ok);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    ASSERT_TRUE(table.open().ok);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.columnWidth(1), 46);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(selectedRow(), 0) << "opening a table with rows selects its first";
}

TEST_F(GridFixture, AHiddenGridCatchesUpWhenShown) {
    grid.hide();
    for (table.first(); !table.eof(); table.next()) {
    }
    // While the grid is hidden the table moves freely; when it is shown again it must select row
    // 1, which is record 2.
    table.setRecNo(2);
    grid.show();
    EXPECT_EQ(selectedRow(), 1);
}

TEST(Grid, WithoutColumnsShowsEveryFieldOfTheTable) {
    qvtest::WorkFolder wf;
    qv::Table t("x.cds", qv::realFileSystem());
    DBGrid grid(&t);
    // Without columns the grid has none until the table's data set is created, and then one
    // appears per field.
    EXPECT_EQ(grid.model()->columnCount(), 0);
    t.addField("Hora", qv::FieldType::Text, 10);
    t.addField("Dezena", qv::FieldType::Text, 2);
    t.createDataSet();
    EXPECT_EQ(grid.model()->columnCount(), 2);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Dezena");
    grid.setColumnVisible("Hora", false);
    t.close();
    t.open();
    EXPECT_TRUE(grid.isColumnHidden(0));
}
