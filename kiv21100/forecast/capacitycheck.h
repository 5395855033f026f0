#pragma once
// The capacity a forecast row may hold: the class's configured passengers plus stand-by, read
// from the flight's own configuration, else the aircraft's prefix, else its equipment. Owns
// the four queries that read them.
#include <QObject>

namespace kiv {
class TADOIBQuery;
class TClientDataSet;
} // namespace kiv

namespace kiv21100 {

class CapacityCheck final : public QObject {
    Q_OBJECT
public:
    explicit CapacityCheck(QObject *parent);

    // The capacity of the current row of a forecast; 0 when nothing is configured.
    double capacityOf(const kiv::TClientDataSet &row);

private:
    kiv::TADOIBQuery *qryConfigVoo;
    kiv::TADOIBQuery *qryVerifVoo;
    kiv::TADOIBQuery *qryConfigPref;
    kiv::TADOIBQuery *qryConfigEqui;
};

} // namespace kiv21100
