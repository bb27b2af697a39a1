-- The terminal's own tables in the store, beside the point-of-sale system's
-- (whose tables it never changes). The terminal creates any that is missing
-- when its user may; an IT person may run this file instead, as a user who
-- can create tables in the store's database.
--
-- vuvavir_trava: one row per table or order-pad number. Opening, recording
-- on, moving into or out of and closing a number add 1 to its versao inside
-- their transaction: a real write, so that two stations working on one
-- number conflict on every node of a Galera cluster (certification) as on
-- one server (row lock).
create table vuvavir_trava (
  mesa integer not null primary key,
  versao bigint not null default 0
) engine=InnoDB;

-- vuvavir_lancamento: one row per item a station recorded, written in the
-- same transaction as its r000002 row. id is made by the station before
-- anything is sent, so a station that never heard the answer of a commit
-- (or recorded while the store was out) asks here whether the item is in,
-- and never records it twice. codigo_item is r000002.codigo (null when the
-- engine did not tell it).
create table vuvavir_lancamento (
  id char(36) not null primary key,
  codigo_item bigint,
  estacao varchar(60),
  momento datetime not null
) engine=InnoDB;
