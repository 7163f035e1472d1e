-- The three history tables as the program reads them. Other software fills them; the program only
-- reads, through an account with SELECT rights alone.
CREATE DATABASE IF NOT EXISTS orvik CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE orvik;

DROP TABLE IF EXISTS HistLine, HistPara, HistInicFirm;

CREATE TABLE HistLine (
    IDE INT NOT NULL,
    -- Compared as a number with a typed line of up to 19 digits.
    Line DECIMAL(19, 0) NOT NULL,
    KEY HistLine_Line (Line),
    KEY HistLine_IDE (IDE)
) ENGINE = InnoDB;

CREATE TABLE HistPara (
    IDE INT NOT NULL,
    IMEI VARCHAR(20) NULL,
    SIM VARCHAR(25) NULL,
    NumeAbon VARCHAR(20) NULL,
    PrefZona VARCHAR(8) NULL,
    Mode TINYINT NULL,
    FV VARCHAR(16) NULL,
    TV VARCHAR(16) NULL,
    ATV VARCHAR(16) NULL,
    Pwd1 VARCHAR(8) NULL,
    Pwd2 VARCHAR(8) NULL,
    Pwd3 VARCHAR(8) NULL,
    Pwd4 VARCHAR(8) NULL,
    -- Stored but never read: the program shows "*****" in its place.
    Pwd5 VARCHAR(8) NULL,
    Dire485 SMALLINT NULL,
    TeleFijo VARCHAR(20) NULL,
    TeleFijoTono VARCHAR(20) NULL,
    TeleFijoAT3 VARCHAR(20) NULL,
    TiemEspeInte SMALLINT NULL,
    TonoCEM TINYINT NULL,
    TonoIL TINYINT NULL,
    TonoFL TINYINT NULL,
    TonoP TINYINT NULL,
    RegiSIM TINYINT NULL,
    TariBloq TINYINT NULL,
    EnviNume TINYINT NULL,
    ModoTari TINYINT NULL,
    TiemEspeTota SMALLINT NULL,
    SupeAutoTota SMALLINT NULL,
    ConsSaldNume VARCHAR(20) NULL,
    ConsSaldText VARCHAR(60) NULL,
    GPRSAccePoin VARCHAR(60) NULL,
    GPRSServIP VARCHAR(45) NULL,
    GPRSServPuer INT NULL,
    ErrM00 SMALLINT NULL,
    ErrC01 SMALLINT NULL,
    TablRecu VARCHAR(32) NULL,
    ParaOk TINYINT NULL,
    TariOk TINYINT NULL,
    DestOk TINYINT NULL,
    FeriOk TINYINT NULL,
    FechHoraOk TINYINT NULL,
    ParaUC DATETIME NULL,
    TariUC DATETIME NULL,
    DestUC DATETIME NULL,
    FeriUC DATETIME NULL,
    FechHoraUC DATETIME NULL,
    SupeUC DATETIME NULL,
    KEY HistPara_IDE (IDE),
    KEY HistPara_IMEI (IMEI),
    KEY HistPara_SIM (SIM)
) ENGINE = InnoDB;

CREATE TABLE HistInicFirm (
    IDE INT NOT NULL,
    IMEI VARCHAR(20) NULL,
    SIM VARCHAR(25) NULL,
    NumeAbon VARCHAR(20) NULL,
    PrefZona VARCHAR(8) NULL,
    Mode TINYINT NULL,
    FV VARCHAR(16) NULL,
    TV VARCHAR(16) NULL,
    ATV VARCHAR(16) NULL,
    Obse VARCHAR(255) NULL,
    FechHora DATETIME(3) NULL,
    KEY HistInicFirm_IDE_FechHora (IDE, FechHora)
) ENGINE = InnoDB;
