// Completes a connection string that the driver refused, as a driver's own login dialog does on
// platforms where drivers have one: the driver's message above, the string's attributes as
// keyword and value rows that the user edits or adds to.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QGridLayout;
class QLineEdit;

namespace kalvar {

class TConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  TConnectionDialog(QWidget* parent, const std::string& connectionString,
                    const std::string& driverMessage);

  // The rows as a connection string; rows without a keyword are left out.
  std::string connectionString() const;

  int rowCount() const noexcept { return static_cast<int>(rows_.size()); }
  // Adds an empty row and gives its keyword the focus.
  void addRow();

 private:
  struct Row {
    QLineEdit* keyword;
    QLineEdit* value;
  };
  void appendRow(const QString& keyword, const QString& value);
  static void maskPassword(const Row& row);

  QGridLayout* rowsLayout_;
  std::vector<Row> rows_;
};

// keyword=value, the value in braces when it holds ";" or "}" or starts with "{", or names the
// driver; a "}" in it doubled.
std::string connectionStringAttribute(const std::string& keyword, const std::string& value);

}  // namespace kalvar
