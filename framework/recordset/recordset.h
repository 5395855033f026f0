#pragma once
// Record sets: data packets, fields, the in-memory client data set, the data link to bound
// controls and the item model grids show them through.
#include "framework/recordset/clientdataset.h"
#include "framework/recordset/datapacket.h"
#include "framework/recordset/datasetmodel.h"
#include "framework/recordset/datasource.h"
#include "framework/recordset/field.h"
