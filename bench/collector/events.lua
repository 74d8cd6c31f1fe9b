-- wrk script: every request a distinct session event of the game's form, so that the
-- collector must store each one once. Threads take distinct devices (id is set by setup).
local counter = 0
local now = os.time()
local threads = {}

function setup(thread)
  thread:set("id", #threads)
  table.insert(threads, thread)
end

function request()
  counter = counter + 1
  local device = string.format("bench%dd%d", id, counter % 5000)
  local level = math.floor(counter / 5000)
  return wrk.format("GET", string.format("/tessavo/event/ironroad/%s/%d/%d/%d", device, now, counter % 60, level))
end

function done(summary, latency, requests)
  io.write(string.format("RESULT requests=%d non2xx=%d errors=%d rps=%.0f p50_ms=%.2f p99_ms=%.2f max_ms=%.2f\n",
    summary.requests, summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    summary.requests / (summary.duration / 1e6), latency:percentile(50) / 1000, latency:percentile(99) / 1000, latency.max / 1000))
end

-- Paced runs (EVENTS_DELAY_MS set): each connection waits that long between requests, so the
-- offered load stays below what the collector takes and the latency is that of a served request.
local pause = tonumber(os.getenv("EVENTS_DELAY_MS") or "")
if pause then
  function delay()
    return pause
  end
end
