-- The collector's tables in ClickHouse. ReplacingMergeTree keeps one row per key, so an event
-- sent twice (a spool drained again after a lost answer, two collectors given the same
-- request) is stored once; queries read with FINAL. The partition is taken from the key's
-- own time so that both copies always meet in one partition.
CREATE TABLE IF NOT EXISTS events (
  app String, device String, t Int64, len Int8, level Int64, received Int64, skew Int64, day Int64
) ENGINE = ReplacingMergeTree() PARTITION BY intDiv(t, 2592000) ORDER BY (app, device, t, len, level);
CREATE TABLE IF NOT EXISTS progression (
  app String, device String, t Int64, status String, level Int64, received Int64, skew Int64
) ENGINE = ReplacingMergeTree() PARTITION BY intDiv(t, 2592000) ORDER BY (app, device, t, status, level);
