-- The terminal's own tables in the store, beside the point-of-sale system's
-- (whose tables it never changes). The terminal creates any that is missing
-- when its user may; an IT person may run this file instead (isql-fb, as
-- SYSDBA or the database's owner).
--
-- vuvavir_trava: one row per table or order-pad number. Opening, recording
-- on, moving into or out of and closing a number add 1 to its versao inside
-- their transaction: two stations working on one number meet in an update
-- conflict, which plain selects never give on Firebird.
create table vuvavir_trava (
  mesa integer not null primary key,
  versao bigint default 0 not null
);

-- vuvavir_lancamento: one row per item a station recorded, written in the
-- same transaction as its r000002 row. id is made by the station before
-- anything is sent, so a station that never heard the answer of a commit
-- (or recorded while the store was out) asks here whether the item is in,
-- and never records it twice.
create table vuvavir_lancamento (
  id char(36) not null primary key,
  codigo_item bigint,
  estacao varchar(60),
  momento timestamp not null
);
