#pragma once

#include <QLabel>

// A label that takes the size of its text and paints its background in its form's
// colour, so that it stays legible over a control it stands on.
class TLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString caption READ caption WRITE setCaption)

 public:
  explicit TLabel(QWidget* parent = nullptr);
  QString caption() const { return text(); }
  void setCaption(const QString& caption);
};
