-- The dialect's functions that PostgreSQL lacks, and the collation and key
-- helper the reference schema uses there. Created in the schema's own
-- namespace with the tables, so a database carries everything its statements need.
--
-- datediff(unit, a, b) counts unit boundaries crossed from a to b (one minute
-- across midnight is one day); dateadd(unit, n, d) moves by n units, n rounded
-- half to even, months cut to the end of a shorter month; clng rounds half to
-- even into 32 bits; cdbl reads a number. Dates given as text may be any text
-- the dialect reads (a time alone falls on 1899-12-30); numbers as text are
-- decimal only (no 'NaN', 'Infinity' or hexadecimal). Errors name the function
-- as the SQLite provider's do.

-- Employee numbers compare without regard to case.
CREATE COLLATION zentu_nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

CREATE FUNCTION zentu_fail(message text) RETURNS bigint LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '%', message;
END $$;

-- A date text as the dialect reads it: ISO or month/day/year, with or without a
-- time; a time of day alone lies on day 0.
CREATE FUNCTION zentu_date(value text, fn text) RETURNS timestamp(0) LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF value ~ '^\s*\d{1,2}:\d{1,2}(:\d{1,2}(\.\d+)?)?\s*([AaPp][Mm])?\s*$' THEN
    RETURN ('1899-12-30 ' || value)::timestamp(0);
  END IF;
  IF value ~ '^\s*\d{1,4}[-/]\d{1,2}[-/]\d{1,4}([ T]\d{1,2}:\d{1,2}(:\d{1,2}(\.\d+)?)?\s*([AaPp][Mm])?)?\s*$' THEN
    RETURN value::timestamp(0);
  END IF;
  PERFORM zentu_fail(fn || ': data type mismatch: ''' || value || ''' is not a date');
  RETURN NULL;
EXCEPTION WHEN datetime_field_overflow OR invalid_datetime_format THEN
  PERFORM zentu_fail(fn || ': data type mismatch: ''' || value || ''' is not a date');
  RETURN NULL;
END $$;

-- A decimal number text, or a date text read as its day number.
CREATE FUNCTION zentu_number(value text, fn text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  d timestamp(0);
BEGIN
  IF value ~ '^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$' THEN
    RETURN value::double precision;
  END IF;
  BEGIN
    d := zentu_date(value, fn);
  EXCEPTION WHEN raise_exception THEN
    PERFORM zentu_fail(fn || ': data type mismatch: ''' || value || '''');
  END;
  RETURN zentu_day_number(d);
END $$;

-- Days since 1899-12-30 with the time of day as the fraction; before day 0 the
-- whole part counts back while the fraction still adds time.
CREATE FUNCTION zentu_day_number(d timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN d >= TIMESTAMP '1899-12-30'
              THEN extract(epoch FROM d - TIMESTAMP '1899-12-30')::double precision / 86400
              ELSE (d::date - DATE '1899-12-30') - extract(epoch FROM d::time)::double precision / 86400 END
$$;

-- datediff of two dates is PL/pgSQL: a statement that calls it is planned
-- without parsing a function body (the engines send every statement afresh, so
-- planning is paid per statement), and a call costs a couple of microseconds.
-- Written in SQL it cost twice: the planner parsed its body for every call in
-- every statement to try to inline it (a strict function whose body is a CASE
-- never is; made inlinable, the parsing alone still cost more than this), and
-- each row then paid a SQL function call, ten times a PL/pgSQL one.
CREATE FUNCTION datediff(unit text, a timestamp, b timestamp) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  CASE lower(unit)
    WHEN 's' THEN RETURN (floor(extract(epoch FROM b)) - floor(extract(epoch FROM a)))::bigint;
    WHEN 'n' THEN RETURN (floor(extract(epoch FROM b) / 60) - floor(extract(epoch FROM a) / 60))::bigint;
    WHEN 'h' THEN RETURN (floor(extract(epoch FROM b) / 3600) - floor(extract(epoch FROM a) / 3600))::bigint;
    WHEN 'd', 'y' THEN RETURN (b::date - a::date)::bigint;
    WHEN 'm' THEN RETURN ((extract(year FROM b) * 12 + extract(month FROM b)) - (extract(year FROM a) * 12 + extract(month FROM a)))::bigint;
    WHEN 'q' THEN RETURN ((extract(year FROM b) * 4 + floor((extract(month FROM b) - 1) / 3)) - (extract(year FROM a) * 4 + floor((extract(month FROM a) - 1) / 3)))::bigint;
    WHEN 'yyyy' THEN RETURN (extract(year FROM b) - extract(year FROM a))::bigint;
    ELSE PERFORM zentu_fail('datediff: invalid interval ''' || unit || '''');
  END CASE;
  RETURN NULL;
END $$;
CREATE FUNCTION datediff(unit text, a text, b text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT datediff(unit, zentu_date(a, 'datediff'), zentu_date(b, 'datediff'))
$$;
CREATE FUNCTION datediff(unit text, a timestamp, b text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT datediff(unit, a, zentu_date(b, 'datediff'))
$$;
CREATE FUNCTION datediff(unit text, a text, b timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT datediff(unit, zentu_date(a, 'datediff'), b)
$$;

CREATE FUNCTION dateadd(unit text, n double precision, d timestamp) RETURNS timestamp(0) LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  steps bigint;
  result timestamp;
BEGIN
  IF n IS NULL OR d IS NULL OR unit IS NULL THEN
    RETURN NULL;
  END IF;
  IF n = 'NaN'::double precision OR n IN ('Infinity'::double precision, '-Infinity'::double precision) THEN
    PERFORM zentu_fail('dateadd: data type mismatch');
  END IF;
  IF abs(n) > 9.0e15 THEN
    PERFORM zentu_fail('dateadd: overflow');
  END IF;
  steps := round(n)::bigint;  -- round() of a double rounds half to even
  BEGIN
    result := CASE lower(unit)
      WHEN 's' THEN d + make_interval(secs => steps)
      WHEN 'n' THEN d + make_interval(mins => steps::int)
      WHEN 'h' THEN d + make_interval(hours => steps::int)
      WHEN 'd' THEN d + make_interval(days => steps::int)
      WHEN 'y' THEN d + make_interval(days => steps::int)
      WHEN 'w' THEN d + make_interval(days => steps::int)
      WHEN 'ww' THEN d + make_interval(weeks => steps::int)
      WHEN 'm' THEN d + make_interval(months => steps::int)
      WHEN 'q' THEN d + make_interval(months => (steps * 3)::int)
      WHEN 'yyyy' THEN d + make_interval(years => steps::int)
      ELSE NULL END;
  EXCEPTION WHEN numeric_value_out_of_range OR datetime_field_overflow OR interval_field_overflow THEN
    result := NULL;
  END;
  IF result IS NULL OR extract(year FROM result) < 100 OR extract(year FROM result) > 9999 THEN
    PERFORM zentu_fail('dateadd: invalid interval ''' || unit || ''' or date out of range');
  END IF;
  RETURN result;
END $$;
CREATE FUNCTION dateadd(unit text, n text, d timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT dateadd(unit, zentu_number(n, 'dateadd'), d)
$$;
CREATE FUNCTION dateadd(unit text, n double precision, d text) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT dateadd(unit, n, zentu_date(d, 'dateadd'))
$$;
CREATE FUNCTION dateadd(unit text, n text, d text) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT dateadd(unit, zentu_number(n, 'dateadd'), zentu_date(d, 'dateadd'))
$$;

CREATE FUNCTION clng(x double precision) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN x IS NULL THEN NULL
              WHEN x = 'NaN'::double precision OR round(x) < -2147483648 OR round(x) > 2147483647
              THEN zentu_fail('clng: overflow')::integer
              ELSE round(x)::integer END
$$;
CREATE FUNCTION clng(x text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT clng(zentu_number(x, 'clng'))
$$;
CREATE FUNCTION clng(x timestamp) RETURNS integer LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT clng(zentu_day_number(x))
$$;

CREATE FUNCTION cdbl(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT x
$$;
CREATE FUNCTION cdbl(x text) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT zentu_number(x, 'cdbl')
$$;
CREATE FUNCTION cdbl(x timestamp) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT zentu_day_number(x)
$$;

-- Keys given explicitly (as a management application gives them) move the
-- key's sequence past them, so a later row without a key never collides.
-- Arguments: the sequence, the key column.
CREATE FUNCTION zentu_keep_key_ahead() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  key bigint := (to_jsonb(NEW) ->> TG_ARGV[1])::bigint;
BEGIN
  IF key > coalesce(pg_sequence_last_value(TG_ARGV[0]::regclass), 0) THEN
    -- One writer moves the sequence at a time, so it never moves back.
    PERFORM pg_advisory_xact_lock(hashtext(TG_ARGV[0]));
    IF key > coalesce(pg_sequence_last_value(TG_ARGV[0]::regclass), 0) THEN
      PERFORM setval(TG_ARGV[0]::regclass, key);
    END IF;
  END IF;
  RETURN NULL;
END $$;
